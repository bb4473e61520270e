#pragma once
// Fills the uploader with the score form: two fixed values and the upload address from the
// settings file's ranking section, the login name and the replay file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HttpUploader;

class HttpUploadRequest {
public:
    static constexpr std::size_t kUserNameMax = 20;

    struct Config {
        std::string url;
        std::string valueA;
        std::string valueB;
    };

    // The ranking section of the settings file; missing keys read as empty.
    static Config ReadConfig(const std::string& iniPath);
    // The system's login name, at most kUserNameMax bytes (never part of a UTF-8 character);
    // empty when the system names nobody.
    static std::string LoginName();
    // Clears the uploader's fields and sets the address and the four fields; false when a field
    // cannot be stored or an upload still runs.
    static bool Fill(HttpUploader& uploader, const Config& config, const std::string& userName,
                     const std::vector<std::uint8_t>& replay);
};
