// Resource lookup: skin-folder files before the module's resources, and the module setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "uxframework/resources/res_loader.h"

namespace {

// Restores the loader's process-wide settings after each test.
class ResLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = UxResLoader::GetSkinFolder();
        UxResLoader::SetSkinFolder(L"");
        UxResLoader::SetModule(nullptr);
    }
    void TearDown() override {
        UxResLoader::SetSkinFolder(savedFolder_);
        UxResLoader::SetModule(nullptr);
    }

    static std::string Load(unsigned id, const wchar_t* type, bool* ok = nullptr) {
        std::vector<char> bytes;
        const bool loaded = UxResLoader::LoadData(id, type, bytes);
        if (ok) *ok = loaded;
        if (!loaded) return std::string();
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\0') << "the data must end with a zero byte";
        return std::string(bytes.data(), bytes.size() - 1);
    }

    std::wstring savedFolder_;
};

TEST_F(ResLoaderTest, ReadsTheModuleResourceWithAZeroByteAppended) {
    bool ok = false;
    const std::string data = Load(102, L"xml", &ok);  // type "xml" finds the resources of type "XML"
    ASSERT_TRUE(ok);
    EXPECT_NE(data.find("<string>"), std::string::npos);

    Load(9999, L"xml", &ok);
    EXPECT_FALSE(ok) << "an id without a resource or file";
    Load(102, L"png", &ok);
    EXPECT_FALSE(ok) << "the right id with another type";
    Load(0x10000 + 102, L"xml", &ok);
    EXPECT_FALSE(ok) << "ids above 16 bits must not wrap onto another resource";
}

TEST_F(ResLoaderTest, SkinFolderFileWinsOnlyWhenPresentAndNotEmpty) {
    TempFolder folder;
    const std::string resource = Load(102, L"xml");
    ASSERT_FALSE(resource.empty());

    UxResLoader::SetSkinFolder(folder.Path() + L"\\");
    EXPECT_EQ(UxResLoader::GetSkinFolder(), folder.Path()) << "the trailing backslash is dropped";

    // No file: the resource.
    EXPECT_EQ(Load(102, L"xml"), resource);

    // An empty file: still the resource.
    TempFolder::WriteBytes(folder.File(L"102.xml"), "");
    EXPECT_EQ(Load(102, L"xml"), resource);

    // A file with content: exactly its bytes (binary, embedded zeros kept).
    static const char kFile[] = "<string><s id=\"7\">Skin</s></string>\0tail";
    const std::string file(kFile, sizeof(kFile) - 1);
    TempFolder::WriteBytes(folder.File(L"102.xml"), file);
    EXPECT_EQ(Load(102, L"xml"), file);

    // A file for an id the module lacks, and another type.
    TempFolder::WriteBytes(folder.File(L"9999.xml"), "x");
    EXPECT_EQ(Load(9999, L"xml"), "x");
    TempFolder::WriteBytes(folder.File(L"9999.png"), "png");
    EXPECT_EQ(Load(9999, L"png"), "png");

    // Without the folder setting the files are not looked at.
    UxResLoader::SetSkinFolder(L"");
    EXPECT_EQ(Load(102, L"xml"), resource);
}

TEST_F(ResLoaderTest, FolderThatDoesNotExistFallsBackToTheModule) {
    const std::string resource = Load(102, L"xml");
    UxResLoader::SetSkinFolder(L"C:\\no\\such\\folder");
    EXPECT_EQ(Load(102, L"xml"), resource);
}

TEST_F(ResLoaderTest, ReadsTheResourcesOfTheModuleItIsGiven) {
    // kernel32 has resources, but no XML ones: nothing is found there.
    UxResLoader::SetModule(::GetModuleHandleW(L"kernel32.dll"));
    bool ok = true;
    Load(102, L"xml", &ok);
    EXPECT_FALSE(ok);
    UxResLoader::SetModule(nullptr);
    EXPECT_EQ(UxResLoader::GetModule(), ::GetModuleHandleW(nullptr));
    Load(102, L"xml", &ok);
    EXPECT_TRUE(ok);
}

}  // namespace
