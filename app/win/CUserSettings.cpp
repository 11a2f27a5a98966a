/*
 * Reads and writes flags with self-contained registry calls, so no key handle is kept between
 * them.
 */
#include "app/win/CUserSettings.h"

namespace app::win {

bool CUserSettings::ReadFlag(const wchar_t* name) const {
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type filter makes a value of another type fail, which reads as off.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, keyPath_.c_str(), name, RRF_RT_REG_DWORD,
                                        nullptr, &value, &size);
    // A stored 2 reads as on too, though WriteFlag stores only 0 or 1.
    return status == ERROR_SUCCESS && value != 0;
}

bool CUserSettings::WriteFlag(const wchar_t* name, bool on) const {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD value = on ? 1 : 0;
    const LSTATUS status = RegSetValueExW(key, name, 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof value);
    // Closed before the status is tested, so a failed write does not leak the handle.
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace app::win
