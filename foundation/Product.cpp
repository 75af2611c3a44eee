/*
 * Releases the row's texts column by column, because TArray never frees the pointers it holds;
 * texts put in must therefore come from new char[].
 */
#include "foundation/Product.h"

#include "foundation/TextUtil.h"

Product *gProduct = nullptr;

Product::Product() = default;

Product::~Product() { Clear(); }

void Product::Clear() {
    FreeTexts(title);
    FreeTexts(field2);
    FreeTexts(dataRoot);
    FreeTexts(fileName);
    FreeTexts(version);
    one.Clear();
    FreeTexts(field7);
    FreeTexts(language);
    zero.Clear();
}

const char *Product::DataRoot() {
    const char *root = dataRoot.Count() ? dataRoot.At(0) : nullptr;
    return root ? root : "";
}
