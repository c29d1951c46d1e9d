#include "writer_test_support.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>

namespace writertest {

std::string Capture(const std::string &command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
    return out;
}

bool QpdfCheck(const std::string &file, const std::string &password)
{
    const std::string pw = password.empty() ? "" : " --password='" + password + "'";
    const std::string out = Capture("qpdf --check" + pw + " '" + file + "' 2>&1; echo \"exit=$?\"");
    const bool ok = out.find("exit=0") != std::string::npos && out.find("No syntax or stream encoding errors") != std::string::npos;
    if (!ok) std::cerr << "qpdf --check " << file << ":\n" << out << "\n";
    return ok;
}

}  // namespace writertest
