/*
 * Collects objects by name, has the writer turn them into text and cuts that text into lines for
 * comparison. WriteLines feeds the result of Write to SplitCRLF. SetUpSave must have run first,
 * because Write uses the writer it creates.
 */
#include "qdl/save/SaveFixture.h"

#include "foundation/containers/NewList.h"

std::string SaveFixture::Write(const std::vector<std::string>& names, TNewList* written) {
    auto* list = XalNew<TNewList>();
    for (const std::string& n : names) {
        TSuperXalObject* o = FDb->FindObject(n);
        EXPECT_NE(o, nullptr) << n;
        // An unknown name fails the test without stopping it, and is left out so that the list
        // holds no null.
        if (o) list->Add(o);
    }
    std::string text;
    FSaver->ObjectsToText(list, written, text);
    XalFree(list);
    return text;
}

std::vector<std::string> SaveFixture::WriteLines(const std::vector<std::string>& names) { return SplitCRLF(Write(names)); }

std::vector<std::string> SplitCRLF(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end with CR LF";
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // Without a final CR LF, end is the text size, so start passes it and the loop stops:
        // "a\r\nb" gives "a" and "b" plus a failure.
        start = end + 2;
    }
    return lines;
}
