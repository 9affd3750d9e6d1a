/*
 * Scrolls a credits roll upward through a clipped rectangle. SetRect fixes that rectangle and
 * starts the roll just below its bottom edge. Each Update moves the roll up by speed times dt, and
 * once the whole roll has passed above the top it either restarts at the bottom or stops. Render
 * draws two logos, then localised section headings with their names from static tables, then a
 * closing line, and stores the measured total height in m_height, which Update needs before it
 * will wrap or stop. The font is shared, so Render saves its tracking and colour before drawing
 * and puts them back afterwards.
 */
#include "CreditsText.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"

#include <string>

const char* const CCreditsText::FontFile = "data/Font/comics.fnt";

namespace {

// Each section pairs a heading's localisation key with a name array and the number of entries in
// that array.
struct CreditsSection {
    const char* heading;  // localisation key
    const char* const* names;
    int count;
};

const char* const s_producers[] = {"Ilse Marrow", "Tobiah Quenn", "Sorcha Vell"};
const char* const s_design[] = {"Maren Holt"};
const char* const s_headProgramming[] = {"Edvin Larke"};
const char* const s_programming[] = {"Nadia Fross", "Pim Osterhout", "Rhea Calloway", "Jonas Weit"};
const char* const s_artDirector[] = {"Lucan Brisk"};
const char* const s_leadArtist[] = {"Oona Feld"};
const char* const s_artists[] = {"Tamsin Grey",   "Arvid Nolt",  "Celeste Oram", "Bram Keddle", "Yusra Penn",
                                 "Hollis Dane",   "Mira Stroud", "Felix Amsel",  "Greta Lown"};
const char* const s_animation[] = {"Dorian Wilk", "Esme Tallow", "Kasimir Bode", "Lio Varga", "Nell Ashby"};
const char* const s_qualityAssurance[] = {"Ruben Coyle", "Saskia Ferrand"};
const char* const s_musicSound[] = {"Aurelio Venn"};

// The count comes from the array size: s_programming has four entries, so it gets a count of 4.
// This works only on real arrays, not on pointers.
#define VEILMARK_SECTION(key, names) {key, names, int(sizeof(names) / sizeof(names[0]))}
const CreditsSection s_sections[] = {
    VEILMARK_SECTION("CREDITS_PRODUCERS", s_producers),
    VEILMARK_SECTION("CREDITS_GAME_DESIGN", s_design),
    VEILMARK_SECTION("CREDITS_HEAD_PROGRAMMING", s_headProgramming),
    VEILMARK_SECTION("CREDITS_PROGRAMMING", s_programming),
    VEILMARK_SECTION("CREDITS_ART_DIRECTOR", s_artDirector),
    VEILMARK_SECTION("CREDITS_LEAD_ARTIST", s_leadArtist),
    VEILMARK_SECTION("CREDITS_ARTISTS", s_artists),
    VEILMARK_SECTION("CREDITS_3D_AND_ANIMATIONS", s_animation),
    VEILMARK_SECTION("CREDITS_QUALITY_ASSURANCE", s_qualityAssurance),
    VEILMARK_SECTION("CREDITS_MUSIC_SOUND", s_musicSound),
};
#undef VEILMARK_SECTION

const char* const s_rightsLine = "Copyright (c) 2026 Quelvane";
const char* const s_logoNames[2] = {"QuelvaneLogoMini", "GameLogoMini"};
// Logo positions below the roll's top, multiplied by the screen scale in Render.
const float s_logoOffsets[2] = {80.0f, 240.0f};

// Layout steps in pixels at scale 1.
const float FirstHeading = 280.0f;   // below the top; not scaled
const float HeadingToNames = 15.0f;
const float NameStep = 40.0f;
const float SectionGap = 100.0f;
// The space kept after the closing line, equal to three name steps, which counts toward the
// measured height.
const float ClosingTail = 3.0f * 40.0f;
// Tracking set on the shared font only while the roll is drawn.
const float FontTracking = -10.5f;

// Keeps the low 24 colour bits and puts alpha in the top byte. For example, 0x00FF8800 with alpha
// 128 becomes 0x80FF8800.
uint32_t WithAlpha(uint32_t color, int alpha)
{
    return (static_cast<uint32_t>(alpha) << 24) | (color & 0x00FFFFFF);
}

}  // namespace

CCreditsText::CCreditsText() {}

CCreditsText::~CCreditsText() {}

void CCreditsText::SetRect(float x, float y, float w, float h)
{
    m_rectX = x;
    m_rectY = y;
    m_rectW = w;
    m_rectH = h;
    SetClippingRect(x, y, w, h);
    // The roll starts at the rectangle's bottom edge, so it scrolls in from below.
    m_position = y + h;
}

void CCreditsText::Update(float dt)
{
    m_position -= m_speed * dt;
    // The roll neither wraps nor stops until Render has measured a positive height. With m_rectY 0
    // and m_height 2000, it ends once m_position drops below -2000, that is, when its last line
    // has left the top.
    if (m_height > 0.0f && m_position < m_rectY - m_height) {
        if (m_cyclic)
            m_position = m_rectY + m_rectH;
        else
            Stop();
    }
}

void CCreditsText::ReportMissing(bool& reported, const char* what, const char* name)
{
    // Each flag is set on the first failure, so a missing resource is logged once rather than on
    // every frame.
    if (reported)
        return;
    reported = true;
    GameLog::GetInstance()->Warning(std::string("Credits: the ") + what + " \"" + name +
                                    "\" cannot be loaded; the roll is drawn without it.");
}

tarnSprite* CCreditsText::FindLogo(int which)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    // A missing engine, resource manager or sprite each gives null, and that logo is then skipped.
    tarnSprite* sprite = resources ? resources->GetSprite(s_logoNames[which]) : nullptr;
    if (!sprite)
        ReportMissing(m_logoReported[which], "logo sprite", s_logoNames[which]);
    return sprite;
}

void CCreditsText::Render()
{
    const float s = GetScrScale();
    // Screen opacity is multiplied by 255 to make the alpha byte shared by logos and text.
    const int alpha = static_cast<int>(GetScrOpacity() * 255.0f);
    ApplyClipping();

    const float cx = m_rectX + m_rectW * 0.5f;
    Tessarin::CResourceManager::FontHandle handle;
    // The font is looked up by file name on every Render.
    Tessarin::CResourceManager::GetInstance()->GetFont(handle, m_fontFile, true, false);
    tarnFont* font = handle.Get();
    if (!font)
        ReportMissing(m_fontReported, "font", m_fontFile.c_str());
    // The font is shared: its tracking and colour are put back afterwards,
    // since other users (text fields, scripts' font settings) rely on them.
    float tracking = 0.0f;
    uint32_t colour = 0xFFFFFFFF;
    if (font) {
        tracking = font->GetTracking();
        colour = font->dwCol;
        font->SetScale(s);
        font->SetTracking(FontTracking);
    }
    const uint32_t headingColor = WithAlpha(m_headingColor, alpha);
    const uint32_t nameColor = WithAlpha(m_nameColor, alpha);

    for (int i = 0; i < 2; ++i) {
        if (tarnSprite* logo = FindLogo(i)) {
            logo->SetColor(WithAlpha(0xFFFFFFFF, alpha));
            logo->RenderEx(cx, m_position + s_logoOffsets[i] * s, 0.0f, s, s);
        }
    }

    // The layout is measured whether or not the font could be loaded, so an
    // unreadable font leaves the roll blank but still cycling.
    Tessarin::CLocalization* strings = Tessarin::CLocalization::GetInstance();
    // The first heading's offset is not scaled, but every later step is multiplied by s.
    float cursor = m_position + FirstHeading;
    for (const CreditsSection& section : s_sections) {
        if (font) {
            font->SetColor(headingColor);
            font->Render(cx, cursor, TARNTEXT_CENTER, strings->GetString(section.heading).c_str());
        }
        cursor += HeadingToNames * s;
        if (font)
            font->SetColor(nameColor);
        for (int n = 0; n < section.count; ++n) {
            // Advancing before each name puts the first name HeadingToNames plus NameStep below
            // its heading. At scale 1, a four-name section takes 15 + 160 + 100 = 275 pixels.
            cursor += NameStep * s;
            if (font)
                font->Render(cx, cursor, TARNTEXT_CENTER, section.names[n]);
        }
        cursor += SectionGap * s;
    }
    if (font) {
        // The closing text is the rights line, one empty line, and then the localised "ALL_RIGHTS"
        // string.
        const std::string closing = std::string(s_rightsLine) + "\n\n" + strings->GetString("ALL_RIGHTS");
        font->SetColor(headingColor);
        font->Render(cx, cursor, TARNTEXT_CENTER, closing.c_str());
    }
    // The height runs from the roll's top to the end of the closing tail and is measured again
    // each frame, so a change of scale changes it.
    m_height = cursor + ClosingTail * s - m_position;

    if (font) {
        font->SetColor(colour);
        font->SetScale(1.0f);
        font->SetTracking(tracking);
    }
    ClearClipping();
}

CCreditsText* CreateCreditsText()
{
    return new CCreditsText();
}

namespace {

// Same as CreateCreditsText; without an entity manager to take the roll,
// the script value that receives it owns it.
CCreditsText* ScriptCreateCreditsText()
{
    CCreditsText* roll = CreateCreditsText();
    // Only program ownership is switched to script ownership. Any other ownership is left as it
    // is.
    if (roll->GetOwnership() == Tessarin::CScriptTracked::Ownership::Program)
        roll->SetOwnership(Tessarin::CScriptTracked::Ownership::Script);
    return roll;
}

// Ownership: the roll is the entity manager's from its construction (an
// auto-registered entity); scripts hold borrowed values of it and end it
// with "Destroy". No script constructor is bound.
bool RegisterCreditsTextBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    // Scripts get the setters and the CreateCreditsText function, with the entity and clipper
    // bases declared so those base methods are reachable too.
    luabind::module(L)[
        luabind::class_<CCreditsText, luabind::bases<Tessarin::CAutoRegisterEntity, Tessarin::CRenderClipper>>(
            "CreditsText")
            .def("SetCyclic", &CCreditsText::SetCyclic)
            .def("SetSpeed", &CCreditsText::SetSpeed)
            .def("SetRect", &CCreditsText::SetRect)
            .def("SetColorGroup", &CCreditsText::SetColorGroup)
            .def("SetColorName", &CCreditsText::SetColorName),
        luabind::def("CreateCreditsText", &ScriptCreateCreditsText)
    ];
    return true;
}

// The bindings are registered during static initialisation, under the CreditsText position in the
// binding order.
const bool s_creditsTextBindingsRegistered =
    RegisterBinding(BindingOrder::CreditsText, &RegisterCreditsTextBindings);

}  // namespace
