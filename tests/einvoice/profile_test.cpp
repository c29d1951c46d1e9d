// Specification and profile from the specification identifier (BT-24).
#include "einvoice/invoice_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace einvoice;

// Each identifier is mapped by ProfileOf to a specification name, a profile name and whether the
// profile counts as complete.
TEST(Profile, FromTheSpecificationIdentifier) {
    const struct {
        const char *id;
        // The table expects the leading "urn:" or "urn:fdc:" dropped from an unknown name and the
        // name cut to 31 characters followed by "…". For example,
        // "example.org:a-very-long-nationa…" is cut, while "nen.nl:nlcius:v1.0", at 18 characters,
        // stays whole. An empty identifier gives "unbekannt".
        const char *specification;
        // XRechnung 1.2, 2.3 and 3.0 share the profile "XRechnung", and their version shows only
        // in the specification. An identifier that merely starts with the EN 16931 one, such as
        // Peppol's or an unknown usage, gets the profile "EN 16931". Any other unknown identifier
        // gets "unbekannt".
        const char *profile;
        // In this table complete is false only for MINIMUM and BASIC WL, of Factur-X and ZUGFeRD
        // 2.0 alike. Unknown and empty identifiers still count as complete.
        bool complete;
    } cases[] = {
        {"urn:cen.eu:en16931:2017", "EN 16931", "EN 16931", true},
        {"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "XRechnung 3.0", "XRechnung", true},
        {"urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3", "XRechnung 2.3", "XRechnung", true},
        {"urn:factur-x.eu:1p0:minimum", "Factur-X", "MINIMUM", false},
        {"urn:factur-x.eu:1p0:basicwl", "Factur-X", "BASIC WL", false},
        {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", "Factur-X", "BASIC", true},
        {"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", "Factur-X", "EXTENDED", true},
        {"urn:zugferd.de:2p0:minimum", "ZUGFeRD 2.0", "MINIMUM", false},
        {"urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0", "Peppol BIS Billing 3.0", "EN 16931", true},
        // ZUGFeRD 1.0 names its profiles in a namespace of its own.
        {"urn:ferd:CrossIndustryDocument:invoice:1p0:basic", "ZUGFeRD 1.0", "BASIC", true},
        {"urn:ferd:CrossIndustryDocument:invoice:1p0:comfort", "ZUGFeRD 1.0", "COMFORT", true},
        {"urn:ferd:CrossIndustryDocument:invoice:1p0:extended", "ZUGFeRD 1.0", "EXTENDED", true},
        {"urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic", "ZUGFeRD 2.0", "BASIC", true},
        {"urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended", "ZUGFeRD 2.0", "EXTENDED", true},
        {"urn:zugferd.de:2p0:basicwl", "ZUGFeRD 2.0", "BASIC WL", false},
        {"urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_1.2", "XRechnung 1.2", "XRechnung", true},
        {"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:xeinkauf.de:kosit:"
         "extension:xrechnung_3.0",
         "XRechnung 3.0", "XRechnung", true},
        {" urn:cen.eu:en16931:2017 ", "EN 16931", "EN 16931", true},
        // Unknown ones by their own last part, cut short; never the whole URN.
        {"urn:cen.eu:en16931:2017#compliant#urn:fdc:nen.nl:nlcius:v1.0", "EN 16931 (nen.nl:nlcius:v1.0)", "EN 16931", true},
        {"urn:cen.eu:en16931:2017#compliant#urn:example.org:a-very-long-national-usage-specification:2.1",
         "EN 16931 (example.org:a-very-long-nationa…)", "EN 16931", true},
        {"urn:example.org:invoice:guideline:with:many:parts:1.0", "example.org:invoice:guideline:w…", "unbekannt", true},
        {"", "unbekannt", "unbekannt", true},
    };
    // Each field is compared on its own, with the identifier as the message, so a failure names
    // its input.
    for (const auto &c : cases) {
        const Profile p = ProfileOf(c.id);
        EXPECT_EQ(p.specification, c.specification) << c.id;
        EXPECT_EQ(p.profile, c.profile) << c.id;
        EXPECT_EQ(p.complete, c.complete) << c.id;
    }
    // The note is checked only for the two incomplete profiles. It carries the profile name in
    // parentheses.
    EXPECT_EQ(IncompleteProfileNote(ProfileOf("urn:factur-x.eu:1p0:minimum")),
              "Kein vollständiger E-Rechnungsinhalt (Profil MINIMUM)");
    EXPECT_EQ(IncompleteProfileNote(ProfileOf("urn:factur-x.eu:1p0:basicwl")),
              "Kein vollständiger E-Rechnungsinhalt (Profil BASIC WL)");
}

}  // namespace
