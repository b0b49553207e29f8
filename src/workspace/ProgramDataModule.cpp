#include "workspace/ProgramDataModule.h"

namespace orvo {

TD *D = nullptr;

} // namespace orvo
