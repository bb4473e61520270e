#pragma once
// Scene files written into a temporary folder and loaded through the disk opener.
#include "Data/PackFileSystem.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwScene.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class LwSceneFixture : public ::testing::Test {
protected:
    void SetUp() override { lw_set_file_opener(OpenWithSlashes); }

    // Scene paths use "\" as the separator; on disk it is "/". Each file gets a context of its own
    // because one context holds one loose file at a time, and a scene keeps its file open while it
    // loads objects.
    static PackFile* OpenWithSlashes(const char* path) {
        std::string p(path);
        for (char& c : p)
            if (c == '\\')
                c = '/';
        PackFileSystem* context = pack_create_context();
        Contexts().push_back(context);
        return pack_open(context, p.c_str(), nullptr, 0);
    }
    static std::vector<PackFileSystem*>& Contexts() {
        static std::vector<PackFileSystem*> contexts;
        return contexts;
    }
    void TearDown() override {
        lw_scene_free(&scene_);
        lw_set_file_opener(nullptr);
        for (PackFileSystem* c : Contexts())
            pack_destroy_context(c);
        Contexts().clear();
    }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        const std::filesystem::path p(path);
        if (p.has_parent_path())
            std::filesystem::create_directories(p.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }

    // Loads the text as a scene file; the scene stays valid until the next Load or the test's end.
    LwScene* Load(const std::string& text, int32_t flags = 0, const LwLoadOptions* options = nullptr) {
        lw_scene_free(&scene_);
        WriteFile("scene.lws", text);
        scene_ = lw_scene_load("scene.lws", flags, options);
        return scene_;
    }

    // The scene body after the two header lines of a version-3 file.
    LwScene* LoadV3(const std::string& body, int32_t flags = 0) { return Load("LWSC\n3\n" + body, flags); }

    LwSceneItem* Item(int n) const {
        LwSceneItem* i = scene_ ? scene_->items : nullptr;
        while (i && --n > 0)
            i = i->next;
        return i;
    }

    PlatformTestFolder folder_;
    LwScene* scene_ = nullptr;
};
