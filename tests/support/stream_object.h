#pragma once

#include <string>

namespace testsupport {

// A stream object's text for pdfOfObjects: its dictionary's entries (without Length) and its data.
inline std::string streamObject(const std::string &entries, const std::string &data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace testsupport
