// The module bundles as the build puts them into the application's Resources.
#include <set>
#include <string>

#include "ModelModuleTable.h"
#include "ModuleFixture.h"
#include "testsupport/ExportedSymbols.h"
#include "testsupport/TempDir.h"

namespace {

// The SDK's fallback names and the names of its alias table, which name modules without the data file.
const char* const kFallbackAndAliasNames[] = {"KV0000", "Webcam", "TetherVLM", "TetherQ", "VLM40B",
                                              "VLM40A", "VLM90",  "Q-M2",      "Q-M3"};

// Joins the fixed names with the module column of the data table. Rows that share a module
// collapse in the set, so each bundle is opened once.
std::set<std::string> moduleNames()
{
    std::set<std::string> names(std::begin(kFallbackAndAliasNames), std::end(kFallbackAndAliasNames));
    for (const auto& row : rsdkdat::parseModelModuleTable(testsupport::readFile(MODULES_TABLE_PATH)))
        names.insert(row.module);
    return names;
}

TEST(ModuleBundles, EveryNameTheSdkCanLoadIsAModule)
{
    const auto names = moduleNames();
    EXPECT_TRUE(names.count("QM1"));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        host::Bundle* bundle = host::Bundle::open(std::string(MODULES_APP_RESOURCES "/") + name + "API.bundle");
        // Nothing below can run without the bundle, so a missing one ends the test here, while a
        // wrong executable name is only recorded and the loop goes on.
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->infoString("CFBundleExecutable").value_or(""), name + "API");
        ASSERT_TRUE(bundle->load()) << bundle->lastError();
        ModuleEntryPoints entry;
        // Binding has to come before the unload, as the entry points are addresses inside the
        // loaded image.
        EXPECT_TRUE(entry.bind(*bundle));
        bundle->unload();
        bundle->release();
    }
}

TEST(ModuleBundles, ExportsExactlyItsEntryPointsAndFunctions)
{
    std::set<std::string> expected = {"RSDK_APICode2APIInfo", "RSDK_InitByRSDK", "RSDK_ExitByRSDK",
                                      "RSDK_PropChangedNotify", "RSDK_GetChangedProperty"};
// Each macro turns its rows of the included table into one expected symbol: a row MD_GET(api, X)
// inserts "MDGetX", whereas MD_CALL takes the function name as written.
#define MD_GET(api, name) expected.insert("MDGet" #name);
#define MD_SET(api, name) expected.insert("MDSet" #name);
#define MD_CAP(api, name) expected.insert("MDCap" #name);
#define MD_GET_TEXT(api, name) expected.insert("MDGetText" #name);
#define MD_SET_TEXT(api, name) expected.insert("MDSetText" #name);
#define MD_ACTION(api, name) expected.insert("MDAction" #name);
#define MD_GET_FRAME(api, name) expected.insert("MDGetFrame" #name);
#define MD_CALL(api, function, count, description, handler) expected.insert(#function);
#include "ServedCodes.def"
    host::Bundle* bundle = host::Bundle::open(MODULES_APP_RESOURCES "/KV0000API.bundle");
    ASSERT_NE(bundle, nullptr);
    // Only the path of the executable is needed, so the bundle is not loaded, and it is released
    // before an assertion can leave the test.
    const auto names = testsupport::exportedSymbols(bundle->executablePath().value_or(""));
    bundle->release();
    ASSERT_TRUE(names.has_value());
    // Equality of the sets fails on a missing export and on a surplus one alike.
    EXPECT_EQ(*names, expected);
}

}  // namespace
