/*
 * Runs the command-line PDF tools through a shell and turns what they print into test results.
 * Capture feeds both other functions. QpdfCheck reads qpdf's verdict and exit status from the
 * captured text. PdfToTextWords parses the word boxes out of the bounding-box HTML that pdftotext
 * writes for one page.
 */
#include "writer_test_support.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>

namespace writertest {

std::string Capture(const std::string &command)
{
    std::string out;
    // pclose is the deleter, so the pipe is closed on every return path. Only standard output is
    // read unless the command itself redirects standard error.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // If the shell cannot be started, the result is an empty string.
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
    return out;
}

bool QpdfCheck(const std::string &file, const std::string &password)
{
    const std::string pw = password.empty() ? "" : " --password='" + password + "'";
    // The exit status is echoed into the output because the captured text alone does not carry it.
    const std::string out = Capture("qpdf --check" + pw + " '" + file + "' 2>&1; echo \"exit=$?\"");
    // Both the zero status and qpdf's clean-file message must appear.
    const bool ok = out.find("exit=0") != std::string::npos && out.find("No syntax or stream encoding errors") != std::string::npos;
    if (!ok) std::cerr << "qpdf --check " << file << ":\n" << out << "\n";
    return ok;
}

std::vector<BoxWord> PdfToTextWords(const std::string &file, int page)
{
    const std::string n = std::to_string(page);
    const std::string html = Capture("pdftotext -cropbox -bbox -f " + n + " -l " + n + " '" + file + "' - 2>/dev/null");
    std::vector<BoxWord> words;
    // Groups 1 to 4 take the coordinates and group 5 takes the word text, which is kept as
    // written, entities included.
    const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        words.push_back({m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                         std::stod(m[4].str())});
    }
    return words;
}

}  // namespace writertest
