// The one sentence that refuses a pick outside a folder: the table's lead-in before the quoted
// folder, German with the folder in the middle, English where nothing looks the words up.
#include "platform/foundation/OutsideFolderSentence.hpp"

#include <gtest/gtest.h>

TEST(OutsideFolderSentence, TheLeadInThenTheFolderButInGerman) {
    const OutsideFolderSentence::Localize french = [](const std::string& key) {
        return key == OutsideFolderSentence::leadIn
                   ? "Vous ne pouvez sélectionner que des fichiers ou dossiers dans "
                   : key;
    };
    struct Case {
        const char* folder;
        const char* code;
        bool lookUp;
        const char* sentence;
    };
    const Case cases[] = {
        {"/", "en", false, "You can only select files or directories in '/'"},
        {"/Users/ann", "en", false, "You can only select files or directories in '/Users/ann'"},
        {"/", "fr", true, "Vous ne pouvez sélectionner que des fichiers ou dossiers dans '/'"},
        {"/", "de", true, "Dateien/Verzeichnisse können nur in '/' ausgewählt werden"},
        {"/Users/ann", "de", false, "Dateien/Verzeichnisse können nur in '/Users/ann' ausgewählt werden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutsideFolderSentence::text(c.folder, c.code, c.lookUp ? french : nullptr), c.sentence)
            << c.folder << " " << c.code;
}
