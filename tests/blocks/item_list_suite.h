#pragma once
// A test suite whose tests share one built item list: building it takes every block model, so it is made once per
// suite rather than once per test.

#include <gtest/gtest.h>

#include "blocks/item_list.h"

class CItemListSuite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_list = new Actors::CItemList();
        s_list->Init();
    }
    static void TearDownTestSuite()
    {
        s_list->Release();
        delete s_list;
        s_list = nullptr;
    }
    static inline Actors::CItemList* s_list = nullptr;
};
