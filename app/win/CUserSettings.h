#pragma once

#include <string>

#include "base/WindowsApi.h"

namespace app::win {

// The user's settings of MRV2PSD.exe: on/off values in a key of HKEY_CURRENT_USER, each a
// REG_DWORD. A value that is missing or unreadable counts as off, so a first run, or a key
// the user deleted, gives the plain file.
class CUserSettings {
public:
    static constexpr wchar_t kKeyPath[] = L"Software\\MRV2PSD";

    explicit CUserSettings(std::wstring keyPath = kKeyPath) : keyPath_(std::move(keyPath)) {}

    bool ReadFlag(const wchar_t* name) const;
    // Creates the key when needed. False when the value could not be stored.
    bool WriteFlag(const wchar_t* name, bool on) const;

    const std::wstring& KeyPath() const { return keyPath_; }

private:
    std::wstring keyPath_;  // under HKEY_CURRENT_USER
};

}  // namespace app::win
