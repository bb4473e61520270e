/*
 * Gathers what a score upload needs and stores it as form fields in an uploader. ReadConfig and
 * LoginName supply inputs that the caller passes on to Fill. Fill does not begin the transfer; the
 * uploader's Start must follow.
 */
#include "App/HttpUploadRequest.h"

#include "App/HttpUploader.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/IniFile.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// text[end] is the first byte dropped. While it is a continuation byte the cut moves back, so the
// lead byte goes too: 19 ASCII bytes and a two-byte character, cut at 20, leave 19 bytes.
std::string CutUtf8(std::string text, std::size_t max) {
    if (text.size() <= max) {
        return text;
    }
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    text.resize(end);
    return text;
}

std::string ReadValue(const std::string& path, TextId key) {
    char value[HttpUploader::kUrlLimit + 2];
    plat::IniFile::ReadString(path, Txt(txt::SettingsSectionRanking), Txt(key), "", value, sizeof value);
    return value;
}

} // namespace

HttpUploadRequest::Config HttpUploadRequest::ReadConfig(const std::string& iniPath) {
    Config config;
    config.url = ReadValue(iniPath, txt::HttpUploadRequestKeyUrl);
    config.valueA = ReadValue(iniPath, txt::HttpUploadRequestKeyValueA);
    config.valueB = ReadValue(iniPath, txt::HttpUploadRequestKeyValueB);
    return config;
}

std::string HttpUploadRequest::LoginName() {
    char name[256] = {};
    if (getlogin_r(name, sizeof name) == 0 && name[0] != '\0') {
        return CutUtf8(name, kUserNameMax);
    }
    // Fallback for a process without a login session: the account of the effective user. pw_name
    // points into buffer, so the name is copied before returning.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        return CutUtf8(found->pw_name, kUserNameMax);
    }
    return std::string();
}

bool HttpUploadRequest::Fill(HttpUploader& uploader, const Config& config, const std::string& userName,
                             const std::vector<std::uint8_t>& replay) {
    // Checked before anything is cleared, so a refused call leaves the uploader's fields as they
    // were.
    if (uploader.GetState() == HttpUploader::kRunning) {
        return false;
    }
    uploader.ClearFields();
    uploader.SetUrl(config.url);
    const std::string user = CutUtf8(userName, kUserNameMax);
    return uploader.AddField(Txt(txt::HttpUploadRequestFieldA), "", config.valueA.data(),
                             config.valueA.size()) &&
           uploader.AddField(Txt(txt::HttpUploadRequestFieldUser), "", user.data(), user.size()) &&
           uploader.AddField(Txt(txt::HttpUploadRequestFieldB), "", config.valueB.data(),
                             config.valueB.size()) &&
           uploader.AddField(Txt(txt::HttpUploadRequestFieldReplay),
                             Txt(txt::HttpUploadRequestReplayFileName), replay.data(), replay.size());
}
