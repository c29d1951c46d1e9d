/*
 * Asks the structure's register event to give obj a number and generation, then builds a new
 * indirect reference from them.
 */
#include "pdf/document/register_object.h"

#include "pdf/objects/structure.h"

namespace pdf {

TPDFIndRef *RegisterIndirectObject(TPDFStructure &structure, TPDFObject *obj) {
    std::int32_t objNum = 0;
    std::int32_t generation = 0;
    if (structure.OnRegister)
        structure.OnRegister(obj, objNum, generation, obj);
    return structure.NewIndRef(objNum, generation);
}

}  // namespace pdf
