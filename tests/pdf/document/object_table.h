#pragma once

#include "pdf/objects/structure.h"

#include <map>
#include <string>

// A structure whose references resolve through a table of numbered objects given as PDF text, and
// whose register event numbers new objects from 1000 on: hand-made documents for the page tree and
// form tests.
class ObjectTable {
public:
    ObjectTable() {
        s.OnResolve = [this](const pdf::TPDFIndRef &, std::int32_t n, std::int32_t, pdf::TPDFObject *&result) {
            const auto it = objects.find(n);
            result = it == objects.end() ? nullptr : it->second;
        };
        s.OnRegister = [this](pdf::TPDFObject *, std::int32_t &n, std::int32_t &g, pdf::TPDFObject *obj) {
            n = next++;
            g = 0;
            objects[n] = obj;
        };
    }
    pdf::TPDFObject *add(int n, const std::string &text) { return objects[n] = s.ParseObject(text); }
    pdf::TPDFDictionary *dict(int n) { return pdf::pdf_cast<pdf::TPDFDictionary>(objects.at(n)); }

    pdf::TPDFStructure s;
    std::map<int, pdf::TPDFObject *> objects;
    int next = 1000;
};
