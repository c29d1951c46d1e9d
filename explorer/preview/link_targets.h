#pragma once

#include "foundation/document_protocol.h"

#include <QString>

// What a click on a link of a previewed PDF does. Only addresses for the web and for mail leave
// the program, and only to the desktop's opener with the address as one argument; a page of the
// document is shown; everything else (starting programs, other files, scripts, forms, file:
// addresses) does nothing.
namespace explorer {

struct TLinkAction {
    enum Kind {
        Nothing,   // refused or not followed
        OpenUri,   // hand Uri to the desktop's opener as one argument
        GoToPage,  // show Page (1-based) of this document
    };
    Kind kind = Nothing;
    QString uri;  // OpenUri: the address to open (a mailto without attach parameters)
    int page = 0; // GoToPage
    // Nothing: why, for the status line ("" when the link simply does nothing).
    QString reason;
};

// The action for link of a document with pageCount pages.
TLinkAction LinkAction(const foundation::PageLink &link, int pageCount);
// The address as it may be opened: http, https and mailto only (scheme in any letter case),
// no control characters (C0, DEL, C1) and no blanks at its ends; a mailto loses its attach and
// attachment parameters (in any letter case, also percent-encoded names). Empty when refused.
QString CheckedUri(const QString &uri);
// The status line's text for a link: its address, "Seite n", or what it would do.
QString LinkStatusText(const foundation::PageLink &link);

}  // namespace explorer
