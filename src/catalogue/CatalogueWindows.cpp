/*
 * Open only when the data module exists and its update connection is connected.
 */
#include "catalogue/CatalogueWindows.h"

#include "workspace/ProgramDataModule.h"
#include "workspace/TD.h"

namespace orvo {

bool catalogueOpen()
{
    return D && D->Orvo_DataBase_Update.Connected();
}

} // namespace orvo
