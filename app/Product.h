#pragma once

// Loads the row of PRODUCT.DAT for Language= and the data version 1100:0400 into gProduct:
// 1 when found, 0 when the file has no such row, -1 when the file cannot be opened or the row
// is malformed (both reported here in the system error box).
int LoadProductCatalogue();
