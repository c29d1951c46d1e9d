/*
 * Keeps the enumerations of the owner-drawn menus inside one gadget class so Qt's meta-object
 * system knows their names, then gives each type a short alias in the namespace for the rest of
 * the code.
 */
#pragma once

// The enumerations of the owner-drawn menus, in their published order.

#include <QFlags>
#include <QObject>

namespace ui {

class ToxMenuEnums {
    Q_GADGET
public:
    enum ToxmStyle { oxmNormal, oxmWin95, oxmWin97 };
    Q_ENUM(ToxmStyle)
    enum ToxmOption {
        // Each option is a separate bit, so ToxmOptions can hold any mix of them and testFlag
        // checks one.
        oxmCustomFont = 1 << 0,
        oxmBanner = 1 << 1,
        oxmBackground = 1 << 2,
        oxmMultiLine = 1 << 3,
        oxmUseTagAsImageIndex = 1 << 4,
    };
    Q_DECLARE_FLAGS(ToxmOptions, ToxmOption)
    Q_FLAG(ToxmOptions)
    enum ToxmSelectionStyle { oxmNormSel, oxmNoSel, oxmRaisedSel, oxmInsetSel };
    Q_ENUM(ToxmSelectionStyle)
    enum T3DEffect { ox3Normal, ox3Flat, ox3Raised, ox3Inset, ox3Ridged, ox3Grooved, ox3Shadow, ox3None, ox3Disabled };
    Q_ENUM(T3DEffect)
    enum ToxmBackStyle { oxmSolid, oxmPictureClip, oxmPictureStretch, oxmPicturePattern, oxmHorzGradient, oxmVertGradient };
    Q_ENUM(ToxmBackStyle)
};

using ToxmStyle = ToxMenuEnums::ToxmStyle;
using ToxmOption = ToxMenuEnums::ToxmOption;
using ToxmOptions = ToxMenuEnums::ToxmOptions;
using ToxmSelectionStyle = ToxMenuEnums::ToxmSelectionStyle;
using T3DEffect = ToxMenuEnums::T3DEffect;
using ToxmBackStyle = ToxMenuEnums::ToxmBackStyle;

}  // namespace ui

// Lets | on two ToxmOption values yield a ToxmOptions, as the calls to SetOptions use.
Q_DECLARE_OPERATORS_FOR_FLAGS(ui::ToxMenuEnums::ToxmOptions)
