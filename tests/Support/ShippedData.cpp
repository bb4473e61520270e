/*
 * Tells whether a shipped-data test can run, and opens the default archives in the global set when
 * needed.
 */
#include "Support/ShippedData.h"

#include "Data/PackArchiveSet.h"
#include "Support/GlTestContext.h"

#include <gtest/gtest.h>

#include <filesystem>

const char* OpenShippedData(ShippedNeeds needs) {
    // The names are relative, so the current directory decides where the archives are looked for.
    for (const char* name : {"data00.qmb", "data01.qmb", "data02.qmb", "data03.qmb"})
        if (!std::filesystem::exists(name))
            return "default archives not built here";
    if (needs == ShippedNeeds::ArchivesAndWindow && GlTestContext::Window() == nullptr)
        return "no window";
    // A set that is already open is used as it is.
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4)) {
        ADD_FAILURE() << "the default archives do not open";
        return "default archives do not open";
    }
    return nullptr;
}
