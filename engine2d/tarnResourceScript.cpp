/*
 * Reads resource scripts into descriptors of a tarnResourceManager. RScriptParser tokenizes a
 * zero-terminated text, counting lines, and can put back the last token. ParseScript walks the
 * top-level declarations, handing Include to RScript::Parse and each kind keyword to
 * ParseResource. ParseResource reads the name, an optional ": base" and a block, whose parameters
 * ParseBlock stores once Supports has filtered them. Every problem passes through ScriptProblem
 * into a file-static collector that a top-level RScript::Parse opens and closes, logging the first
 * few and forwarding one report. Scripts already read are recorded as RES_SCRIPT descriptors, so
 * repeated or circular includes stop.
 */
#include "engine2d/tarnResourceScript.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnFailure.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnResources.h"

// Shared engine pointer, set by each parser construction and released by each destruction.
TARN* RScriptParser::tarn = nullptr;

namespace {

struct Keyword {
    const char* word;
    int kind;
};

// Searched in this order; the first keyword the text begins with wins.
const Keyword kKeywords[] = {
    {"true", TTBOOL}, {"false", TTBOOL}, {"=", TTEQUALS}, {":", TTBASED}, {",", TTSEPARATOR},
    {"{", TTOPENBLOCK}, {"}", TTCLOSEBLOCK},

    {"Include", TTRES_INCLUDE}, {"Resource", TTRES_RESOURCE}, {"Texture", TTRES_TEXTURE},
    {"Sound", TTRES_SOUND}, {"Music", TTRES_MUSIC}, {"Stream", TTRES_STREAM},
    {"Target", TTRES_TARGET}, {"Sprite", TTRES_SPRITE}, {"Animation", TTRES_ANIMATION},
    {"Font", TTRES_FONT}, {"Particle", TTRES_PARTICLE}, {"Distortion", TTRES_DISTORT},
    {"StringTable", TTRES_STRTABLE},

    {"filename", TTPAR_FILENAME}, {"resgroup", TTPAR_RESGROUP}, {"mipmap", TTPAR_MIPMAP},
    {"amplify", TTPAR_AMPLIFY}, {"size", TTPAR_SIZE}, {"zbuffer", TTPAR_ZBUFFER},
    {"texture", TTPAR_TEXTURE}, {"rect", TTPAR_RECT}, {"hotspot", TTPAR_HOTSPOT},
    {"blendmode", TTPAR_BLENDMODE}, {"color", TTPAR_COLOR}, {"zorder", TTPAR_ZORDER},
    {"flip", TTPAR_FLIP}, {"scale", TTPAR_SCALE}, {"proportion", TTPAR_PROPORTION},
    {"rotation", TTPAR_ROTATION}, {"frames", TTPAR_FRAMES}, {"fps", TTPAR_FPS},
    {"mode", TTPAR_MODE}, {"tracking", TTPAR_TRACKING}, {"spacing", TTPAR_SPACING},
    {"sprite", TTPAR_SPRITE}, {"mesh", TTPAR_MESH},

    {"COLORMUL", TTCON_COLORMUL}, {"COLORADD", TTCON_COLORADD}, {"ALPHABLEND", TTCON_ALPHABLND},
    {"ALPHAADD", TTCON_ALPHAADD}, {"ZWRITE", TTCON_ZWRITE}, {"NOZWRITE", TTCON_NOZWRITE},
    {"FORWARD", TTCON_FORWARD}, {"REVERSE", TTCON_REVERSE}, {"PINGPONG", TTCON_PINGPONG},
    {"NOPINGPONG", TTCON_NOPINGPONG}, {"LOOP", TTCON_LOOP}, {"NOLOOP", TTCON_NOLOOP},
    {"CIRCLE", TTCON_CIRCLE}, {"RECT", TTCON_RECT}, {"ALPHA", TTCON_ALPHA},
};

// Helpers for the scanner: character classes, hex digit values, and the characters that end a bare
// string.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int HexValue(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool EndsUnquoted(char c)
{
    // A bare string ends at the end of the text, at a blank, or at punctuation that forms a token
    // of its own.
    return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '=' ||
           c == '{' || c == '}' || c == ':';
}

}  // namespace

RScriptParser::RScriptParser(const char* name, const char* scr)
{
    tarn = tarnCreate(TARN_VERSION);
    script = scr;
    // The name is copied into storage the parser owns, and a null name becomes the empty string.
    size_t length = std::strlen(name ? name : "");
    scriptname = new char[length + 1];
    std::memcpy(scriptname, name ? name : "", length + 1);
    tokentype = TTNONE;
    line = 1;
    // tokenstart and tokenline record where the current token began, for PutBack.
    tokenstart = scr;
    tokenline = 1;
}

RScriptParser::~RScriptParser()
{
    delete[] scriptname;
    tarn->Release();
}

int RScriptParser::GetToken()
{
    // Blanks, line breaks and comments between tokens.
    for (;;) {
        // Newlines are counted while skipping, so error messages carry the line.
        while (*script == ' ' || *script == '\t' || *script == '\r' || *script == '\n') {
            if (*script == '\n') ++line;
            ++script;
        }
        // A semicolon comments to the end of the line; the line break itself is left for the blank
        // loop to count.
        if (*script == ';') {
            while (*script && *script != '\r' && *script != '\n') ++script;
            continue;
        }
        break;
    }

    tokenstart = script;
    tokenline = line;

    tokenvalue.clear();
    auto take = [&](char c) { tokenvalue += c; };

    if (!*script) {
        tokentype = TTEND;
    } else if (IsDigit(*script) || *script == '.' || *script == '-') {
        tokentype = TTNUMBER;
        while (IsDigit(*script) || *script == '.' || *script == '-') take(*script++);
        // A number running into hex letters is a hexadecimal string.
        if (IsHexLetter(*script)) {
            // For example, "1A" becomes the string "1A".
            tokentype = TTSTRING;
            while (IsHexLetter(*script)) take(*script++);
        }
    } else if (*script == '"') {
        tokentype = TTSTRING;
        ++script;
        while (*script && *script != '"' && *script != '\r' && *script != '\n') take(*script++);
        // The closing quote, or the line break that cut the string short: that
        // one still counts as a line.
        if (*script == '\n') ++line;
        // Consumes the quote or line break; at the end of the text nothing is consumed.
        if (*script) ++script;
    } else {
        tokentype = TTNONE;
        // Matching is case-sensitive and by prefix, with no word boundary: "filenames" yields
        // filename and then the string "s", and "ALPHABLEND" is found before the shorter "ALPHA"
        // listed last.
        for (const Keyword& kw : kKeywords) {
            size_t n = std::strlen(kw.word);
            if (std::strncmp(script, kw.word, n) == 0) {
                tokentype = kw.kind;
                for (size_t i = 0; i < n; ++i) take(kw.word[i]);
                script += n;
                break;
            }
        }
        // Anything that is not a keyword reads as a bare string up to the next blank or
        // punctuation.
        if (tokentype == TTNONE) {
            tokentype = TTSTRING;
            while (!EndsUnquoted(*script)) take(*script++);
        }
    }
    return tokentype;
}

void RScriptParser::PutBack()
{
    // Only one step back: the scanner returns to the current token's start, and GetTokenType still
    // reports that token until GetToken reads it again.
    script = tokenstart;
    line = tokenline;
}

int RScriptParser::TokenInt() const
{
    long v = std::strtol(tokenvalue.c_str(), nullptr, 10);
    // Clamps where long is wider than int, so "99999999999" gives INT_MAX.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

float RScriptParser::TokenFloat() const
{
    // Text that is not a number reads as 0.
    return static_cast<float>(std::strtod(tokenvalue.c_str(), nullptr));
}

bool RScriptParser::TokenBool() const
{
    // Only the first letter counts, and an empty text gives false.
    return tokenvalue[0] == 't' || tokenvalue[0] == 'T';
}

uint32_t RScriptParser::TokenHex() const
{
    // Four bits per digit, so only the last eight digits count. A text that is
    // not all hexadecimal digits is no colour and reads as 0.
    uint32_t value = 0;
    for (const char* p = tokenvalue.c_str(); *p; ++p) {
        int d = HexValue(*p);
        if (d < 0) return 0;
        // Example: "FF0000FF" gives 0xFF0000FF; a ninth leading digit is shifted out.
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

namespace {

// The problems of one load of a script and the scripts it includes: the
// first ones are logged line by line, and the load ends with one report of
// them all for the game's log. A damaged file (random bytes) can hold a
// problem in nearly every token; the log takes only the first few.
struct ScriptProblems {
    // True only during a top-level load; otherwise problems are logged at once and not counted.
    bool loading = false;
    size_t count = 0;
    std::vector<std::string> listed;
};
ScriptProblems s_problems;

const size_t kLoggedProblems = 50;
const size_t kReportedProblems = 10;

void ScriptProblem(TARN* tarn, const std::string& text)
{
    if (!s_problems.loading) {
        tarn->System_Log("%s", text.c_str());
        return;
    }
    // Example: with 60 problems, 50 are logged, the 51st logs the notice instead of itself, and
    // the report lists 10 and says 50 more.
    const size_t n = s_problems.count++;
    if (n < kLoggedProblems) tarn->System_Log("%s", text.c_str());
    if (n == kLoggedProblems) tarn->System_Log("More problems of the resource script follow; they are not listed.");
    if (n < kReportedProblems) s_problems.listed.push_back(text);
}

}  // namespace

void RScriptParser::PostError(const char* before, const char* after) const
{
    // Reports the scanner's current line and the current token's text; an empty text, as at the
    // end, shows as <EOF>.
    ScriptProblem(tarn, tarnPrintable(scriptname) + ", line " + std::to_string(line) + ": " + before + "'" +
                            (tokenvalue[0] ? tarnPrintable(tokenvalue) : std::string("<EOF>")) + "'" + after);
}

namespace {

bool IsResourceKind(int tt) { return tt > TTRES__FIRST && tt < TTRES__LAST; }
bool IsParameter(int tt) { return tt > TTPAR__FIRST && tt < TTPAR__LAST; }

// The parameters each resource kind takes, besides "resgroup".
bool Supports(int kind, int param)
{
    if (param == TTPAR_RESGROUP) return true;
    switch (kind) {
    case RES_RESOURCE:
    case RES_EFFECT:
    case RES_STREAM:
    case RES_STRTABLE:
        return param == TTPAR_FILENAME;
    case RES_TEXTURE:
        return param == TTPAR_FILENAME || param == TTPAR_MIPMAP;
    case RES_MUSIC:
        return param == TTPAR_FILENAME || param == TTPAR_AMPLIFY;
    case RES_TARGET:
        return param == TTPAR_SIZE || param == TTPAR_ZBUFFER;
    case RES_SPRITE:
        return param == TTPAR_TEXTURE || param == TTPAR_RECT || param == TTPAR_HOTSPOT ||
               param == TTPAR_BLENDMODE || param == TTPAR_COLOR || param == TTPAR_ZORDER ||
               param == TTPAR_FLIP;
    case RES_ANIMATION:
        // Animations take every sprite parameter plus their own three.
        return Supports(RES_SPRITE, param) || param == TTPAR_FRAMES || param == TTPAR_FPS ||
               param == TTPAR_MODE;
    case RES_FONT:
        return param == TTPAR_FILENAME || param == TTPAR_MIPMAP || param == TTPAR_BLENDMODE ||
               param == TTPAR_COLOR || param == TTPAR_ZORDER || param == TTPAR_SCALE ||
               param == TTPAR_PROPORTION || param == TTPAR_ROTATION ||
               param == TTPAR_TRACKING || param == TTPAR_SPACING;
    case RES_PARTICLE:
        return param == TTPAR_FILENAME || param == TTPAR_SPRITE;
    case RES_DISTORT:
        return param == TTPAR_TEXTURE || param == TTPAR_RECT || param == TTPAR_MESH ||
               param == TTPAR_BLENDMODE || param == TTPAR_COLOR || param == TTPAR_ZORDER;
    default:
        return false;
    }
}

// Skips up to the next resource keyword or the end; a current token that is
// one already stays, so that a declaration right after a broken one is read.
void SkipToNextResource(RScriptParser* sp)
{
    int tt = sp->GetTokenType();
    while (!IsResourceKind(tt) && tt != TTEND) tt = sp->GetToken();
}

// Moves to the next parameter of a block: true with a parameter of this kind
// current; false at the closing brace, or at a resource keyword or the end
// (which is put back for the next declaration). Anything else is reported and
// skipped.
bool NextParameter(RScriptParser* sp, int kind)
{
    int tt = sp->GetToken();
    for (;;) {
        if (tt == TTCLOSEBLOCK) return false;
        if (IsResourceKind(tt) || tt == TTEND) {
            sp->PostError("'}' missed, ", " encountered.");
            // The keyword or end is put back, so the read that ends ParseResource, and ParseScript
            // after it, meet it again.
            sp->PutBack();
            return false;
        }
        if (IsParameter(tt) && Supports(kind, tt)) return true;
        sp->PostError("Unsupported resource parameter ", ".");
        // Skips the bad parameter's values up to anything that could start the next parameter,
        // which the loop then checks again. For example, a mipmap in a Music block is reported and
        // its "= true" skipped.
        do tt = sp->GetToken();
        while (!IsParameter(tt) && !IsResourceKind(tt) && tt != TTCLOSEBLOCK && tt != TTEND);
    }
}

// Each value of a parameter follows one token that is skipped unread ("=" before
// the first value, "," between values).
void NextValue(RScriptParser* sp)
{
    // Neither token is checked, so "rect = 0,0,32,32" gives four values, each read past one
    // separator.
    sp->GetToken();
    sp->GetToken();
}

int NextInt(RScriptParser* sp) { NextValue(sp); return sp->TokenInt(); }
float NextFloat(RScriptParser* sp) { NextValue(sp); return sp->TokenFloat(); }
bool NextBool(RScriptParser* sp) { NextValue(sp); return sp->TokenBool(); }
uint32_t NextHex(RScriptParser* sp) { NextValue(sp); return sp->TokenHex(); }
void NextName(RScriptParser* sp, std::string& field) { NextValue(sp); field = sp->GetTokenText(); }

// A list of constants, each after "=" or ",", applied to a bit word.
void ParseConstants(RScriptParser* sp, int* word, bool animation)
{
    for (;;) {
        int tt = sp->GetToken();
        // Anything other than a separator ends the list and is put back for NextParameter.
        if (tt != TTEQUALS && tt != TTSEPARATOR) {
            sp->PutBack();
            return;
        }
        tt = sp->GetToken();
        if (!animation) {
            switch (tt) {
            case TTCON_COLORMUL: *word &= ~TARN_BLEND_COLORADD; continue;
            case TTCON_COLORADD: *word |= TARN_BLEND_COLORADD; continue;
            case TTCON_ALPHABLND: *word |= TARN_BLEND_ALPHABLEND; continue;
            case TTCON_ALPHAADD: *word &= ~TARN_BLEND_ALPHABLEND; continue;
            case TTCON_ZWRITE: *word |= TARN_BLEND_ZWRITE; continue;
            case TTCON_NOZWRITE: *word &= ~TARN_BLEND_ZWRITE; continue;
            default: break;
            }
        } else {
            switch (tt) {
            case TTCON_FORWARD: *word &= ~TARNANIM_REV; continue;
            case TTCON_REVERSE: *word |= TARNANIM_REV; continue;
            case TTCON_PINGPONG: *word |= TARNANIM_PINGPONG; continue;
            case TTCON_NOPINGPONG: *word &= ~TARNANIM_PINGPONG; continue;
            case TTCON_LOOP: *word |= TARNANIM_LOOP; continue;
            case TTCON_NOLOOP: *word &= ~TARNANIM_LOOP; continue;
            default: break;
            }
        }
        // An unknown constant, or one from the other family, is reported and the list goes on:
        // "blendmode = COLORADD,LOOP" sets the COLORADD bit and reports LOOP.
        sp->PostError("Unsupported value ", ".");
    }
}

// The parameter "filename" (or another name) of the kinds that have one.
std::string* FileNameField(ResDesc* rc, int kind)
{
    // Supports allows filename only for the kinds listed here, so ParseBlock never receives the
    // null.
    switch (kind) {
    case RES_RESOURCE: return &static_cast<RResource*>(rc)->filename;
    case RES_TEXTURE: return &static_cast<RTexture*>(rc)->filename;
    case RES_EFFECT: return &static_cast<REffect*>(rc)->filename;
    case RES_MUSIC: return &static_cast<RMusic*>(rc)->filename;
    case RES_STREAM: return &static_cast<RStream*>(rc)->filename;
    case RES_FONT: return &static_cast<RFont*>(rc)->filename;
    case RES_PARTICLE: return &static_cast<RParticle*>(rc)->filename;
    case RES_STRTABLE: return &static_cast<RStringTable*>(rc)->filename;
    default: return nullptr;
    }
}

// A new descriptor of the kind: a copy of the base when there is one, else the
// kind's defaults.
ResDesc* NewDescriptor(int kind, const ResDesc* base)
{
    // A copy also carries the base's name, which ParseResource overwrites.
    switch (kind) {
    case RES_RESOURCE: return base ? new RResource(*static_cast<const RResource*>(base)) : new RResource;
    case RES_TEXTURE: return base ? new RTexture(*static_cast<const RTexture*>(base)) : new RTexture;
    case RES_EFFECT: return base ? new REffect(*static_cast<const REffect*>(base)) : new REffect;
    case RES_MUSIC: return base ? new RMusic(*static_cast<const RMusic*>(base)) : new RMusic;
    case RES_STREAM: return base ? new RStream(*static_cast<const RStream*>(base)) : new RStream;
    case RES_TARGET: return base ? new RTarget(*static_cast<const RTarget*>(base)) : new RTarget;
    case RES_SPRITE: return base ? new RSprite(*static_cast<const RSprite*>(base)) : new RSprite;
    case RES_ANIMATION: return base ? new RAnimation(*static_cast<const RAnimation*>(base)) : new RAnimation;
    case RES_FONT: return base ? new RFont(*static_cast<const RFont*>(base)) : new RFont;
    case RES_PARTICLE: return base ? new RParticle(*static_cast<const RParticle*>(base)) : new RParticle;
    case RES_DISTORT: return base ? new RDistort(*static_cast<const RDistort*>(base)) : new RDistort;
    case RES_STRTABLE: return base ? new RStringTable(*static_cast<const RStringTable*>(base)) : new RStringTable;
    default: return nullptr;
    }
}

// The parameters of a block, up to its closing brace.
void ParseBlock(RScriptParser* sp, int kind, ResDesc* rc)
{
    // Supports lets each parameter through only for the kinds whose pointer its case uses, so the
    // pointer each case below dereferences is the one that was set.
    RSprite* spr = (kind == RES_SPRITE || kind == RES_ANIMATION) ? static_cast<RSprite*>(rc) : nullptr;
    RAnimation* anim = kind == RES_ANIMATION ? static_cast<RAnimation*>(rc) : nullptr;
    RFont* font = kind == RES_FONT ? static_cast<RFont*>(rc) : nullptr;
    RDistort* dist = kind == RES_DISTORT ? static_cast<RDistort*>(rc) : nullptr;

    while (NextParameter(sp, kind)) {
        switch (sp->GetTokenType()) {
        // Precache creates the descriptors whose group is 1.
        case TTPAR_RESGROUP: rc->resgroup = NextInt(sp); break;
        case TTPAR_FILENAME: NextName(sp, *FileNameField(rc, kind)); break;
        case TTPAR_MIPMAP:
            // Mipmap is supported only by textures and fonts, so font is set whenever this is not
            // a texture.
            if (kind == RES_TEXTURE) static_cast<RTexture*>(rc)->mipmap = NextBool(sp);
            else font->mipmap = NextBool(sp);
            break;
        case TTPAR_AMPLIFY: static_cast<RMusic*>(rc)->amplify = NextInt(sp); break;
        case TTPAR_SIZE: {
            RTarget* t = static_cast<RTarget*>(rc);
            t->width = NextInt(sp);
            t->height = NextInt(sp);
            break;
        }
        case TTPAR_ZBUFFER: static_cast<RTarget*>(rc)->zbuffer = NextBool(sp); break;
        case TTPAR_TEXTURE: NextName(sp, spr ? spr->texname : dist->texname); break;
        case TTPAR_RECT: {
            float* r[4] = {spr ? &spr->tx : &dist->tx, spr ? &spr->ty : &dist->ty,
                           spr ? &spr->w : &dist->w, spr ? &spr->h : &dist->h};
            for (float* v : r) *v = NextFloat(sp);
            break;
        }
        case TTPAR_HOTSPOT:
            spr->hotx = NextFloat(sp);
            spr->hoty = NextFloat(sp);
            break;
        case TTPAR_BLENDMODE:
            // The blend bits start from the descriptor's defaults, or from the base's bits, and
            // each constant changes one bit.
            ParseConstants(sp, spr ? &spr->blend : font ? &font->blend : &dist->blend, false);
            break;
        case TTPAR_COLOR: {
            uint32_t c = NextHex(sp);
            if (spr) spr->color = c;
            else if (font) font->color = c;
            else dist->color = c;
            break;
        }
        case TTPAR_ZORDER: {
            float z = NextFloat(sp);
            if (spr) spr->z = z;
            else if (font) font->z = z;
            else dist->z = z;
            break;
        }
        case TTPAR_FLIP:
            spr->bXFlip = NextBool(sp);
            spr->bYFlip = NextBool(sp);
            break;
        case TTPAR_SCALE: font->scale = NextFloat(sp); break;
        case TTPAR_PROPORTION: font->proportion = NextFloat(sp); break;
        case TTPAR_ROTATION: font->rotation = NextFloat(sp); break;
        case TTPAR_TRACKING: font->tracking = NextFloat(sp); break;
        case TTPAR_SPACING: font->spacing = NextFloat(sp); break;
        case TTPAR_FRAMES: anim->frames = NextInt(sp); break;
        case TTPAR_FPS: anim->fps = NextFloat(sp); break;
        case TTPAR_MODE: ParseConstants(sp, &anim->mode, true); break;
        case TTPAR_SPRITE: NextName(sp, static_cast<RParticle*>(rc)->spritename); break;
        case TTPAR_MESH:
            dist->cols = NextInt(sp);
            dist->rows = NextInt(sp);
            break;
        default: break;
        }
    }
}

// One declaration, from its kind keyword (the current token). Leaves the
// token after it current.
void ParseResource(tarnResourceManager* rm, RScriptParser* sp)
{
    // The kind is the keyword's distance from TTRES_INCLUDE, so the token constants must follow
    // the order of the resource kinds.
    int kind = sp->GetTokenType() - TTRES_INCLUDE;

    sp->GetToken();
    const std::string name = sp->GetTokenText();
    // Checked before anything else, so a duplicate's base and block are skipped along with it.
    if (FindResourceDescriptor(rm, kind, name.c_str())) {
        sp->PostError("Resource ", " of the same type already has been defined.");
        // The skip starts after the name, which may itself read as a keyword.
        sp->GetToken();
        SkipToNextResource(sp);
        return;
    }

    const ResDesc* base = nullptr;
    // ": Base" copies an earlier declaration of the same kind; an unknown base is reported and the
    // kind's defaults are used.
    if (sp->GetToken() == TTBASED) {
        sp->GetToken();
        base = FindResourceDescriptor(rm, kind, sp->GetTokenText());
        if (!base) sp->PostError("Base resource ", " is not defined.");
        // Moves to the token that should be the opening brace.
        sp->GetToken();
    }
    if (sp->GetTokenType() != TTOPENBLOCK) {
        sp->PostError("Illegal resource syntax, ", " found; '{' expected.");
        // A resource keyword standing where the brace should be stays current and starts the next
        // declaration.
        SkipToNextResource(sp);
        return;
    }

    // A declaration cannot name itself as its base, since it is registered only after its block.
    ResDesc* rc = NewDescriptor(kind, base);
    rc->name = name;
    ParseBlock(sp, kind, rc);
    // Registered even when its block ended without '}'.
    AddResourceDescriptor(rm, kind, rc);
    // After '}' this reads the next token; after a put-back keyword it reads that keyword again.
    sp->GetToken();
}

void ParseScript(tarnResourceManager* rm, RScriptParser* sp)
{
    int tt = sp->GetToken();
    while (tt != TTEND) {
        if (tt == TTRES_INCLUDE) {
            // The token after Include is the script name; passing this parser marks the load as
            // nested.
            sp->GetToken();
            std::string included = sp->GetTokenText();
            RScript::Parse(rm, sp, included.c_str());
            tt = sp->GetToken();
        } else if (IsResourceKind(tt)) {
            ParseResource(rm, sp);
            // ParseResource already leaves the following token current, so nothing more is read.
            tt = sp->GetTokenType();
        } else {
            sp->PostError("Unrecognized resource specificator ", ".");
            SkipToNextResource(sp);
            tt = sp->GetTokenType();
        }
    }
}

}  // namespace

void RScript::Parse(tarnResourceManager* rm, RScriptParser* sp, const char* name)
{
    if (!name) return;
    // Only the outermost call without a parser opens the collector; the recursive call below finds
    // it open and parses normally.
    if (!sp && !s_problems.loading) {
        // A load from the top: its problems, with those of the scripts it
        // includes, end in one report naming the script.
        s_problems = ScriptProblems();
        s_problems.loading = true;
        Parse(rm, nullptr, name);
        // Copied and reset first, so the collector is idle before the report is forwarded.
        const ScriptProblems problems = s_problems;
        s_problems = ScriptProblems();
        // The count includes problems beyond those logged or listed.
        rm->NoteScriptProblems(static_cast<int>(problems.count));
        if (problems.count) {
            std::string report = "Resource script " + tarnPrintable(name) + " has " +
                                 std::to_string(problems.count) +
                                 (problems.count == 1 ? " problem:" : " problems:");
            for (const std::string& text : problems.listed) report += "\n" + text;
            // Example: 12 problems list 10 and add "... and 2 more."
            if (problems.count > problems.listed.size())
                report += "\n... and " + std::to_string(problems.count - problems.listed.size()) + " more.";
            tarnForwardFailure(report);
        }
        return;
    }
    // The first script is recorded below as well, so a script that includes itself is caught.
    if (FindResourceDescriptor(rm, RES_SCRIPT, name)) {
        // A script read already in this load (a repeated or circular include).
        if (sp) sp->PostError("Script ", " already has been parsed.");
        return;
    }

    // A local engine reference, held only while the file is read.
    TARN* engine = tarnCreate(TARN_VERSION);
    uint32_t size = 0;
    void* data = engine->Resource_Load(name, &size);
    if (!data) {
        if (sp)
            sp->PostError("Script ", " not found.");
        else
            ScriptProblem(engine, "Script '" + tarnPrintable(name) + "' not found.");
        engine->Release();
        return;
    }
    // A copy with a terminating zero byte; the text ends at the first zero.
    std::string text(static_cast<const char*>(data), size);
    engine->Resource_Free(data);
    engine->Release();

    // Recorded before parsing, so that the script's own includes see it.
    RScript* rc = new RScript;
    rc->name = name;
    AddResourceDescriptor(rm, RES_SCRIPT, rc);

    // The parser reads from text, which lives until parsing ends.
    RScriptParser parser(name, text.c_str());
    ParseScript(rm, &parser);
}
