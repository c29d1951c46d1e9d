#include "renderserver/pelmora_usage.h"

#include "foundation/document_protocol.h"

namespace renderserver {

bool IsHelpOption(const std::string &word) { return word == "--help" || word == "-h"; }

std::string PelmoraUsage() {
    return std::string("Aufruf:\n"
                       "  pelmora\n"
                       "      Der Seitenserver für Orvik: Seitenbilder, Wörter, Links und Anhänge auf Anfrage über\n"
                       "      seinen Socket im Laufzeitordner. Läuft, bis er beendet wird; läuft schon einer, endet\n"
                       "      der neue gleich wieder.\n"
                       "  ") +
           ThumbnailSynopsis +
           "\n"
           "      Vorschaubild für Dateimanager: Seite 1 von EIN (Pfad oder file://-URI) als PNG nach AUS,\n"
           "      die längere Seite GRÖSSE Pixel (" +
           std::to_string(foundation::MinThumbnailSize) + " bis " + std::to_string(foundation::MaxThumbnailSize) +
           "). Ende: 0 geschrieben, 1 kein Bild (Grund auf\n"
           "      stderr), 2 falscher Aufruf.\n"
           "  pelmora --help\n"
           "      diese Hilfe\n";
}

}  // namespace renderserver
