#include "app/TD.h"

namespace orvo {

// The workspace is the pair of databases an update script names: the
// alteration catalogue and the target database. Their connections belong to
// the database layer; until the data module holds them there is nothing to
// open or close, and both operations leave everything as it is.

void TD::OpenWorkspace(const QString &)
{
    CloseWorkspace();
}

void TD::CloseWorkspace() {}

} // namespace orvo
