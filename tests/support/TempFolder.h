/*
 * Provides temporary places on disk that vanish with the objects that own them, and a helper that
 * reads a whole file. PlatformRoot builds on TempFolder and points KOFA_ROOT at its folder while
 * it lives.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Kofafm::test {

/// A fresh folder that is gone with this object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "alarmstore-XXXXXX";
        // mkdtemp replaces the X characters in `pattern` itself, so the string holds the real name
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code does not report a failed removal by an exception, which
        // must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string contentOf(const std::filesystem::path& file) {
    std::ostringstream content;
    content << std::ifstream(file).rdbuf();
    return content.str();
}

/// A temporary KOFA_ROOT with its log folder.
class PlatformRoot {
public:
    PlatformRoot() {
        std::filesystem::create_directories(logFolder());
        setenv("KOFA_ROOT", m_folder.path().c_str(), 1);
    }
    ~PlatformRoot() { unsetenv("KOFA_ROOT"); }

    std::filesystem::path logFolder() const { return m_folder.path() / "var" / "logs"; }

private:
    TempFolder m_folder;
};

}  // namespace Kofafm::test
