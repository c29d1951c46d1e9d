/*
 * Recognises the lone "--help" call and builds the German help text printed for it. The parameter
 * positions in the text come from ArgCaption, ArgInstanceId and ArgDocumentRoot, not from digits
 * written into it, and the text explains how the document root can name several folders.
 */
#include "explorer/app/orvik_usage.h"

#include "explorer/base/instance_name.h"

#include <string_view>

namespace explorer {

// Exactly one word after the program name: "orvik --help x" has argc 3 and goes on as a normal
// start.
bool AsksForHelp(int argc, char **argv) { return argc == 2 && std::string_view(argv[1]) == "--help"; }

std::string OrvikUsage() {
    const auto number = [](int parameter) { return std::to_string(parameter); };
    // Adjacent literals merge into one C string; the first + with a std::string from number makes
    // the rest of the chain std::string concatenation.
    return "Aufruf:\n"
           "  orvik P1 P2 P3 P4 P5 TITEL P7 P8 P9 KENNUNG ORDNER\n"
           "      Der Dokument-Explorer, so wie ihn das Hauptprogramm startet. Gelesen werden nur drei\n"
           "      Parameter; die übrigen gibt das Hauptprogramm mit, sie werden übergangen. Mit vier\n"
           "      Parametern oder weniger schließt sich das Fenster gleich wieder.\n"
           "  Parameter " + number(ArgCaption) + ", TITEL\n"
           "      Fenstertitel und Name der Anwendung.\n"
           "  Parameter " + number(ArgInstanceId) + ", KENNUNG\n"
           "      Eine Zahl; nicht 0: Das Fenster bleibt im Vordergrund, und die Zahl benennt die\n"
           "      Instanz. Sonst benennt der Ordner sie. Ein zweiter Start derselben Instanz holt das\n"
           "      laufende Fenster nach vorn und endet.\n"
           "  Parameter " + number(ArgDocumentRoot) + ", ORDNER\n"
           "      Der Dokumentordner, etwa /srv/dokumente/kunde. Mehrere Dokumentordner nennt der\n"
           "      letzte Teil des Pfads als Einträge TITEL|UNTERORDNER, getrennt durch @:\n"
           "        /srv/dokumente/Rechnungen|rechnungen@Briefe|briefe\n"
           "      zeigt /srv/dokumente/rechnungen/ (Titel Rechnungen) und /srv/dokumente/briefe/\n"
           "      (Titel Briefe); ein Eintrag ohne oder mit zwei | wird übergangen.\n"
           "  orvik --help\n"
           "      diese Hilfe\n";
}

}  // namespace explorer
