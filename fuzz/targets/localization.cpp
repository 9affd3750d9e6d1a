// Localised texts: a CSV file (key;text) read by the localisation table
// through the CSV reader, every text then drawn and measured by the font
// with colour tags, as the game draws its texts; and the same bytes read as
// a string-table file, the table's other form.
#include "Tessarin/Resources/CSVData.h"
#include "Tessarin/Resources/FormatFont.h"
#include "Tessarin/Resources/Localization.h"
#include "support/FuzzSupport.h"

using Tessarin::CLocalization;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    static CFormat_tarnFont* font = new CFormat_tarnFont("data\\Font\\comics_small.fnt");
    const std::string csvPath = fuzz::WriteScratch("texts.csv", data, size);

    CLocalization texts;
    texts.Load(csvPath);
    CCSVData csv;
    csv.Load(csvPath);
    (void)csv.GetMaxColumnCount();
    if (tarn->Gfx_BeginScene()) {
        for (unsigned row = 0; row < csv.GetRowCount() && row < 64; ++row) {
            const std::string text = texts.GetString(csv.GetCell(row, 0));
            font->Render(32, 4, int(row % 3), text.c_str());
            (void)font->GetStringWidth(text.c_str());
            (void)font->StripTags(text.c_str());
        }
        tarn->Gfx_EndScene();
    }

    texts.Load(fuzz::WriteScratch("texts.txt", data, size));
    (void)texts.GetString("WARNING");
    return 0;
}
