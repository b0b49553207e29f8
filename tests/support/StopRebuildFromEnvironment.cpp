// Linked into test builds of the orvo program only: when the environment
// variable ORVO_TEST_STOP_REBUILD_AT names a step of a table rebuild
// ("created", "copied", ...), the process kills itself right after that step,
// as a power cut would.

#include "dialect/TableRebuild.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>

namespace {

void stopAtNamedStep(const char *step)
{
    if (qgetenv("ORVO_TEST_STOP_REBUILD_AT") == step)
        std::raise(SIGKILL);
}

const bool installed = [] {
    orvo::db::setRebuildStepHook(stopAtNamedStep);
    return true;
}();

} // namespace
