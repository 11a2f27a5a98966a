#pragma once

// The "make the background colour transparent" check box, read once per drop.
class ITransparencyOption {
public:
    virtual ~ITransparencyOption() = default;
    virtual bool IsTransparentBackColor() = 0;
};
