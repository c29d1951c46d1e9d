#pragma once

#include "foundation/document_signatures.h"

#include <QString>

// The user's folder of trusted certificates for Orvik's signature check: "Zertifikat vertrauen…"
// puts a signature chain's top certificate there, "Vertrauen entziehen" takes it out. Pelmora
// reads the folder for each file it checks (and refuses it unless it and its parents are safe).
namespace explorer {

// The settings key of the user's folder of extra trusted certificates (an office's own CA, a
// trust list export); Pelmora refuses it when it, a parent of it or a file in it is not the
// user's or may be written by others.
inline constexpr const char *kSignatureTrustFolderKey = "Orvik.SignatureTrustFolder";

// The folder the settings name; when none, ~/.config/orvik/Signaturvertrauen (or under
// $XDG_CONFIG_HOME), made 0700 on first use and kept in the settings. Empty with why when it
// cannot be made.
QString SignatureTrustFolderForWriting(QString &why);

// Whether the anchor's certificate lies in the folder the settings name.
bool SignatureAnchorTrusted(const foundation::SignatureAnchor &anchor);

// Why the anchor cannot be trusted (a chain whose top is not self-signed), or empty.
QString SignatureAnchorRefusal(const foundation::SignatureAnchor &anchor);

// Stores the anchor's certificate in the folder (a file of the owner's alone, named by its
// fingerprint); false with why.
bool TrustSignatureAnchor(const foundation::SignatureAnchor &anchor, QString &why);

// Removes it; false with why.
bool DistrustSignatureAnchor(const foundation::SignatureAnchor &anchor, QString &why);

}  // namespace explorer
