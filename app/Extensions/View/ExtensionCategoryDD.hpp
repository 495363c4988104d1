#pragma once
// The Extensions category table: the shared category table over cells without a check box.

#include "app/View/CategoryDD.hpp"

class ExtensionCategoryDD : public CategoryDD {
public:
    ExtensionCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow);
};
