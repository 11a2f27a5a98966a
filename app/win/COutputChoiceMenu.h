#pragma once

#include "app/win/CUserSettings.h"
#include "base/WindowsApi.h"
#include "convert/OutputChoices.h"

namespace app::win {

// The output choices of the dialog's menus: five check items, off until the user turns them
// on, each stored in the user's settings the moment it is toggled. The settings are the only
// state: every menu shows them as stored, and every drop reads them once.
class COutputChoiceMenu {
public:
    COutputChoiceMenu(HINSTANCE instance, CUserSettings settings)
        : instance_(instance), settings_(std::move(settings)) {}

    // Appends the items to `menu`, checked as stored.
    void AppendTo(HMENU menu) const;
    // Sets the check marks of the items in `menu` as stored now.
    void UpdateChecks(HMENU menu) const;
    // Turns the item of `command` over and stores it. False when `command` is none of them.
    bool Toggle(UINT command) const;
    // As stored now; the name encoding is always the default one.
    convert::OutputChoices Choices() const;

private:
    struct Item {
        UINT command;
        UINT text;
        const wchar_t* value;
        bool convert::OutputChoices::*choice;
    };
    static const Item kItems[];

    UINT CheckState(const Item& item) const;

    HINSTANCE instance_;
    CUserSettings settings_;
};

}  // namespace app::win
