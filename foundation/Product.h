#pragma once
#include "foundation/TArray.h"

// The product catalogue row of the current language: nine columns, the row in use being the
// first element of each. The application loads it at start-up; readers of the data root
// (the scene engine among them) take column 2.
class Product {
public:
    Product();
    ~Product(); // frees the nine columns and the texts they hold

    Product(const Product &) = delete;
    Product &operator=(const Product &) = delete;

    // Empties every column (freeing its texts).
    void Clear();
    // Column 2 of the row in use: the data root folder; "" while no row is loaded.
    const char *DataRoot();

    TArray<char *> title{10};    // 0: product title
    TArray<char *> field2{10};   // 1
    TArray<char *> dataRoot{10}; // 2: data root folder
    TArray<char *> fileName{10}; // 3: product file name
    TArray<char *> version{10};  // 4: data version text
    TArray<int> one{10};         // 5: the number 1
    TArray<char *> field7{10};   // 6
    TArray<char *> language{10}; // 7: the language
    TArray<int> zero{10};        // 8: the number 0
};

// The product row object; made and freed by the main window, null until then.
extern Product *gProduct;
