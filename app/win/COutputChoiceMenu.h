#pragma once

#include <string>

#include "app/win/CUserSettings.h"
#include "base/WindowsApi.h"
#include "convert/ConversionOptions.h"
#include "convert/OutputChoiceTable.h"

namespace app::win {

// The output choices of the dialog's menus: a check item for each choice of the table, off
// until the user turns it on, each stored in the user's settings the moment it is toggled. The
// settings are the only state: every menu shows them as stored, and every drop reads them once.
class COutputChoiceMenu {
public:
    explicit COutputChoiceMenu(CUserSettings settings) : settings_(std::move(settings)) {}

    // The menu command of the choice whose command-line option is `option` ("rle"); 0 for none.
    static UINT CommandOf(const std::string& option);

    // Appends the items to `menu`, checked as stored.
    void AppendTo(HMENU menu) const;
    // Sets the check marks of the items in `menu` as stored now.
    void UpdateChecks(HMENU menu) const;
    // Turns the item of `command` over and stores it. False when `command` is none of them.
    bool Toggle(UINT command) const;
    // Sets the choices in `options` as stored now; the name encoding stays as it is.
    void Apply(convert::ConversionOptions& options) const;

private:
    bool IsOn(const convert::OutputChoice& choice) const;

    CUserSettings settings_;
};

}  // namespace app::win
