#pragma once

namespace orvo {

// Whether the workspace's catalogue is open (a script opened it); the
// catalogue windows show nothing of it before.
bool catalogueOpen();

} // namespace orvo
