// The resource script: a text that declares named resources with their
// parameters, and the tokenizer and parser that turn it into descriptors for
// the resource manager. Parsing only records descriptors; the manager creates
// the resources on request.
#pragma once

#include <string>

#include "engine2d/TARN.h"

class tarnResourceManager;

// Token kinds. The bounds 10, 24, 25 and 49 (and 50) delimit the resource
// kinds, the parameters and the constants.
enum {
    TTNONE = 0,
    TTEND = 1,
    TTNUMBER = 2,
    TTSTRING = 3,
    TTBOOL = 4,
    TTEQUALS = 5,
    TTBASED = 6,
    TTSEPARATOR = 7,
    TTOPENBLOCK = 8,
    TTCLOSEBLOCK = 9,

    TTRES__FIRST = 10,
    TTRES_INCLUDE = 11,
    TTRES_RESOURCE = 12,
    TTRES_TEXTURE = 13,
    TTRES_SOUND = 14,
    TTRES_MUSIC = 15,
    TTRES_STREAM = 16,
    TTRES_TARGET = 17,
    TTRES_SPRITE = 18,
    TTRES_ANIMATION = 19,
    TTRES_FONT = 20,
    TTRES_PARTICLE = 21,
    TTRES_DISTORT = 22,
    TTRES_STRTABLE = 23,
    TTRES__LAST = 24,

    TTPAR__FIRST = 25,
    TTPAR_FILENAME = 26,
    TTPAR_RESGROUP = 27,
    TTPAR_MIPMAP = 28,
    TTPAR_AMPLIFY = 29,
    TTPAR_SIZE = 30,
    TTPAR_ZBUFFER = 31,
    TTPAR_TEXTURE = 32,
    TTPAR_RECT = 33,
    TTPAR_HOTSPOT = 34,
    TTPAR_BLENDMODE = 35,
    TTPAR_COLOR = 36,
    TTPAR_ZORDER = 37,
    TTPAR_FLIP = 38,
    TTPAR_SCALE = 39,
    TTPAR_PROPORTION = 40,
    TTPAR_ROTATION = 41,
    TTPAR_FRAMES = 42,
    TTPAR_FPS = 43,
    TTPAR_MODE = 44,
    TTPAR_TRACKING = 45,
    TTPAR_SPACING = 46,
    TTPAR_SPRITE = 47,
    TTPAR_MESH = 48,
    TTPAR__LAST = 49,

    TTCON__FIRST = 50,
    TTCON_COLORMUL = 51,
    TTCON_COLORADD = 52,
    TTCON_ALPHABLND = 53,
    TTCON_ALPHAADD = 54,
    TTCON_ZWRITE = 55,
    TTCON_NOZWRITE = 56,
    TTCON_FORWARD = 57,
    TTCON_REVERSE = 58,
    TTCON_PINGPONG = 59,
    TTCON_NOPINGPONG = 60,
    TTCON_LOOP = 61,
    TTCON_NOLOOP = 62,
    TTCON_CIRCLE = 63,
    TTCON_RECT = 64,
    TTCON_ALPHA = 65,
    TTCON__LAST = 66,
};

// The tokenizer over one script text (which must end with a zero byte).
class RScriptParser {
public:
    RScriptParser(const char* name, const char* script);
    ~RScriptParser();

    // Reads the next token and returns (and keeps) its kind.
    int GetToken();
    // Makes the next GetToken read the current token again.
    void PutBack();

    int GetLine() const { return line; }
    int GetTokenType() const { return tokentype; }
    // The whole text of the token, however long (a file name may be a long path).
    const char* GetTokenText() const { return tokenvalue.c_str(); }
    const char* GetName() const { return scriptname; }

    // The current token's text read as a value.
    int TokenInt() const;
    float TokenFloat() const;
    bool TokenBool() const;
    uint32_t TokenHex() const;

    // Logs "<script>, line <n>: <before>'<token>'<after>", the script's name
    // and the token made printable. While a script is being loaded, its
    // problems are also gathered for one report of the whole load (see
    // RScript::Parse), and only the first few reach the log one by one.
    void PostError(const char* before, const char* after) const;

protected:
    static TARN* tarn;

    int tokentype;
    std::string tokenvalue;
    const char* script;
    char* scriptname;
    int line;
    // Where the current token began, and the line there, for PutBack.
    const char* tokenstart;
    int tokenline;

private:
    RScriptParser(const RScriptParser&) = delete;
    RScriptParser& operator=(const RScriptParser&) = delete;
};
