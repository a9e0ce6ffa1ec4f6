// The table of editor messages whose parameters are not plain numbers. Numbers
// are the editor component's own message numbers. Sorted by number. The rows of
// bounded numbers come from sending every message numbers outside the text
// (-1, 2,000,000,000 and the like): the component stops the process on these.
#include "editor/TextParameters.h"

#include <algorithm>

namespace editor {

namespace {

using enum Param;

constexpr MessageRow kRows[] = {
    // number  name                       wParam      lParam       meaning
    {2001, "SCI_ADDTEXT", kLength, kText},                 // inserts that many bytes of the text at the caret
    {2002, "SCI_ADDSTYLEDTEXT", kLength, kText},           // the same, character and style bytes paired
    {2003, "SCI_INSERTTEXT", kInteger, kText},             // inserts the text at a position
    {2015, "SCI_GETSTYLEDTEXT", kInteger, kForbidden},     // a text range structure
    {2027, "SCI_GETCURLINE", kCapacity, kBuffer},          // the caret's line; answers the caret's place in it
    {2033, "SCI_SETSTYLING", kStyling, kInteger},          // styles the next bytes
    {2049, "SCI_MARKERDEFINEPIXMAP", kInteger, kForbidden},  // an image the editor parses by its own sizes
    {2051, "SCI_STYLESETFORE", kUpTo, kInteger, 255},  // a style's attribute: styles 0 to 255
    {2052, "SCI_STYLESETBACK", kUpTo, kInteger, 255},
    {2053, "SCI_STYLESETBOLD", kUpTo, kInteger, 255},
    {2054, "SCI_STYLESETITALIC", kUpTo, kInteger, 255},
    {2055, "SCI_STYLESETSIZE", kUpTo, kInteger, 255},
    {2056, "SCI_STYLESETFONT", kUpTo, kText, 255},           // font name of a style
    {2057, "SCI_STYLESETEOLFILLED", kUpTo, kInteger, 255},
    {2059, "SCI_STYLESETUNDERLINE", kUpTo, kInteger, 255},
    {2060, "SCI_STYLESETCASE", kUpTo, kInteger, 255},
    {2061, "SCI_STYLESETSIZEFRACTIONAL", kUpTo, kInteger, 255},
    {2062, "SCI_STYLEGETSIZEFRACTIONAL", kUpTo, kInteger, 255},
    {2063, "SCI_STYLESETWEIGHT", kUpTo, kInteger, 255},
    {2064, "SCI_STYLEGETWEIGHT", kUpTo, kInteger, 255},
    {2066, "SCI_STYLESETCHARACTERSET", kUpTo, kInteger, 255},
    {2073, "SCI_SETSTYLINGEX", kLength, kText},            // one style byte per character
    {2074, "SCI_STYLESETVISIBLE", kUpTo, kInteger, 255},
    {2077, "SCI_SETWORDCHARS", kInteger, kText},           // the characters of words
    {2092, "SCI_SETLINESTATE", kLine, kInteger},           // the lexer's state of a line
    {2099, "SCI_STYLESETCHANGEABLE", kUpTo, kInteger, 255},
    {2100, "SCI_AUTOCSHOW", kInteger, kText},              // the list of an auto-completion
    {2104, "SCI_AUTOCCOMPLETE", kInteger, kInteger, 0, true},  // accepts the shown list's item
    {2105, "SCI_AUTOCSTOPS", kInteger, kText},             // characters that cancel auto-completion
    {2108, "SCI_AUTOCSELECT", kInteger, kText},            // selects the item starting with the text
    {2112, "SCI_AUTOCSETFILLUPS", kInteger, kText},        // characters that accept auto-completion
    {2117, "SCI_USERLISTSHOW", kInteger, kText},           // the list of a user list
    {2126, "SCI_SETLINEINDENTATION", kLine, kUpTo, 100000},  // indents a line by columns
    {2150, "SCI_FINDTEXT", kInteger, kForbidden},          // a find structure
    {2151, "SCI_FORMATRANGE", kInteger, kForbidden},       // a printing structure
    {2153, "SCI_GETLINE", kInteger, kBuffer},              // a whole line; answers its length
    {2161, "SCI_GETSELTEXT", kInteger, kBuffer},           // the selected text
    {2162, "SCI_GETTEXTRANGE", kInteger, kForbidden},      // a text range structure
    {2170, "SCI_REPLACESEL", kInteger, kText},             // replaces the selection
    {2181, "SCI_SETTEXT", kInteger, kText},                // replaces the whole text
    {2182, "SCI_GETTEXT", kCapacity, kBuffer},             // the whole text; answers its length
    {2194, "SCI_REPLACETARGET", kLength, kText},           // replaces the target
    {2195, "SCI_REPLACETARGETRE", kLength, kText},         // the same, with the found groups
    {2197, "SCI_SEARCHINTARGET", kLength, kText},          // searches the target for the text
    {2200, "SCI_CALLTIPSHOW", kInteger, kText},            // shows a call tip at a position
    {2231, "SCI_TOGGLEFOLD", kLine, kInteger},             // folds or unfolds a line
    {2234, "SCI_ENSUREVISIBLEENFORCEPOLICY", kLine, kInteger},  // unfolds and scrolls to a line
    {2235, "SCI_WRAPCOUNT", kLine, kInteger},              // display lines of a line
    {2274, "SCI_SETSCROLLWIDTH", kWidth, kInteger},        // the width scrolling covers
    {2276, "SCI_TEXTWIDTH", kUpTo, kText, 255},              // width of the text in a style
    {2277, "SCI_SETENDATLASTLINE", kUpTo, kInteger, 1},    // scrolling stops at the last line
    {2282, "SCI_APPENDTEXT", kLength, kText},              // adds that many bytes at the end
    {2358, "SCI_SETDOCPOINTER", kInteger, kForbidden},     // a document of the editor
    {2367, "SCI_SEARCHNEXT", kInteger, kText},             // searches forward for the text
    {2368, "SCI_SEARCHPREV", kInteger, kText},             // searches backward for the text
    {2375, "SCI_CREATEDOCUMENT", kForbidden, kInteger},    // a document only addresses can use
    {2376, "SCI_ADDREFDOCUMENT", kInteger, kForbidden},    // a document of the editor
    {2377, "SCI_RELEASEDOCUMENT", kInteger, kForbidden},   // a document of the editor
    {2405, "SCI_REGISTERIMAGE", kInteger, kForbidden},     // an image the editor parses by its own sizes
    {2409, "SCI_STYLESETHOTSPOT", kUpTo, kInteger, 255},
    {2420, "SCI_COPYTEXT", kLength, kText},                // puts that many bytes on the clipboard
    {2443, "SCI_SETWHITESPACECHARS", kInteger, kText},     // the characters of blanks
    {2446, "SCI_ALLOCATE", kUpTo, kInteger, 64 << 20},     // reserves room for the text
    {2458, "SCI_SETCARETSTICKY", kUpTo, kInteger, 2},      // how the caret keeps its column
    {2481, "SCI_STYLEGETFORE", kUpTo, kInteger, 255},
    {2482, "SCI_STYLEGETBACK", kUpTo, kInteger, 255},
    {2483, "SCI_STYLEGETBOLD", kUpTo, kInteger, 255},
    {2484, "SCI_STYLEGETITALIC", kUpTo, kInteger, 255},
    {2485, "SCI_STYLEGETSIZE", kUpTo, kInteger, 255},
    {2486, "SCI_STYLEGETFONT", kUpTo, kBuffer, 255},         // font name of a style
    {2487, "SCI_STYLEGETEOLFILLED", kUpTo, kInteger, 255},
    {2488, "SCI_STYLEGETUNDERLINE", kUpTo, kInteger, 255},
    {2489, "SCI_STYLEGETCASE", kUpTo, kInteger, 255},
    {2490, "SCI_STYLEGETCHARACTERSET", kUpTo, kInteger, 255},
    {2491, "SCI_STYLEGETVISIBLE", kUpTo, kInteger, 255},
    {2492, "SCI_STYLEGETCHANGEABLE", kUpTo, kInteger, 255},
    {2493, "SCI_STYLEGETHOTSPOT", kUpTo, kInteger, 255},
    {2530, "SCI_MARGINSETTEXT", kInteger, kText},          // margin text of a line
    {2531, "SCI_MARGINGETTEXT", kInteger, kBuffer},        // margin text of a line
    {2532, "SCI_MARGINSETSTYLE", kLine, kInteger},         // margin style of a line
    {2534, "SCI_MARGINSETSTYLES", kInteger, kForbidden},   // read as long as the line's margin text
    {2535, "SCI_MARGINGETSTYLES", kInteger, kBuffer},      // styles of a line's margin text
    {2540, "SCI_ANNOTATIONSETTEXT", kInteger, kText},      // annotation of a line
    {2541, "SCI_ANNOTATIONGETTEXT", kInteger, kBuffer},    // annotation of a line
    {2542, "SCI_ANNOTATIONSETSTYLE", kLine, kInteger},     // annotation style of a line
    {2544, "SCI_ANNOTATIONSETSTYLES", kInteger, kForbidden},  // read as long as the line's annotation
    {2545, "SCI_ANNOTATIONGETSTYLES", kInteger, kBuffer},  // styles of a line's annotation
    {2561, "SCI_CHARPOSITIONFROMPOINT", kPoint, kPoint},   // the character at a point
    {2562, "SCI_CHARPOSITIONFROMPOINTCLOSE", kPoint, kPoint},
    {2574, "SCI_SETMAINSELECTION", kSelection, kInteger},  // which selection is the main one
    {2576, "SCI_SETSELECTIONNCARET", kSelection, kInteger},
    {2577, "SCI_GETSELECTIONNCARET", kSelection, kInteger},
    {2578, "SCI_SETSELECTIONNANCHOR", kSelection, kInteger},
    {2579, "SCI_GETSELECTIONNANCHOR", kSelection, kInteger},
    {2580, "SCI_SETSELECTIONNCARETVIRTUALSPACE", kSelection, kSpace},
    {2581, "SCI_GETSELECTIONNCARETVIRTUALSPACE", kSelection, kInteger},
    {2582, "SCI_SETSELECTIONNANCHORVIRTUALSPACE", kSelection, kSpace},
    {2583, "SCI_GETSELECTIONNANCHORVIRTUALSPACE", kSelection, kInteger},
    {2584, "SCI_SETSELECTIONNSTART", kSelection, kInteger},
    {2585, "SCI_GETSELECTIONNSTART", kSelection, kInteger},
    {2586, "SCI_SETSELECTIONNEND", kSelection, kInteger},
    {2587, "SCI_GETSELECTIONNEND", kSelection, kInteger},
    {2592, "SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE", kSpace, kInteger},
    {2594, "SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE", kSpace, kInteger},
    {2610, "SCI_AUTOCGETCURRENTTEXT", kInteger, kBuffer},  // the chosen auto-completion item
    {2616, "SCI_GETTAG", kInteger, kBuffer},               // a group found by the last search
    {2626, "SCI_MARKERDEFINERGBAIMAGE", kInteger, kForbidden},  // pixels sized by earlier messages
    {2627, "SCI_REGISTERRGBAIMAGE", kInteger, kForbidden},      // pixels sized by earlier messages
    {2632, "SCI_CREATELOADER", kForbidden, kInteger},      // a loader only addresses can use
    {2646, "SCI_GETWORDCHARS", kInteger, kBuffer},         // the characters of words
    {2647, "SCI_GETWHITESPACECHARS", kInteger, kBuffer},   // the characters of blanks
    {2648, "SCI_SETPUNCTUATIONCHARS", kInteger, kText},    // the punctuation characters
    {2649, "SCI_GETPUNCTUATIONCHARS", kInteger, kBuffer},  // the punctuation characters
    {2665, "SCI_SETREPRESENTATION", kText, kText},         // how a character is shown
    {2666, "SCI_GETREPRESENTATION", kText, kBuffer},       // how a character is shown
    {2667, "SCI_CLEARREPRESENTATION", kText, kInteger},    // back to showing the character itself
    {2672, "SCI_CHANGEINSERTION", kLength, kText},         // replaces the text being inserted
    {2676, "SCI_ADDTABSTOP", kLine, kInteger},             // a tab stop on a line
    {2677, "SCI_GETNEXTTABSTOP", kLine, kInteger},         // the tab stop after a column of a line
    {2687, "SCI_GETTARGETTEXT", kInteger, kBuffer},        // the text of the target
    {2700, "SCI_TOGGLEFOLDSHOWTEXT", kInteger, kText},     // folds a line, showing the text
    {2713, "SCI_LINEFROMINDEXPOSITION", kForbidden, kInteger},  // stops the process without an
    {2714, "SCI_INDEXPOSITIONFROMLINE", kForbidden, kInteger},  // allocated character index
    {4003, "SCI_COLOURISE", kPosition, kPosition},         // styles a range by the lexer
    {4004, "SCI_SETPROPERTY", kText, kText},               // a lexer property: key, value
    {4005, "SCI_SETKEYWORDS", kInteger, kText},            // a keyword set of the lexer
    {4006, "SCI_SETLEXERLANGUAGE", kInteger, kText},       // the lexer by name
    {4007, "SCI_LOADLEXERLIBRARY", kInteger, kForbidden},  // a library file: code a script may not load
    {4008, "SCI_GETPROPERTY", kText, kBuffer},             // a lexer property by key
    {4009, "SCI_GETPROPERTYEXPANDED", kText, kBuffer},     // the same, with variables expanded
    {4010, "SCI_GETPROPERTYINT", kText, kInteger},         // a lexer property as a number, with a default
    {4012, "SCI_GETLEXERLANGUAGE", kInteger, kBuffer},     // the lexer's name
    {4013, "SCI_PRIVATELEXERCALL", kInteger, kForbidden},  // an address only the lexer understands
    {4014, "SCI_PROPERTYNAMES", kInteger, kBuffer},        // the lexer's property names
    {4015, "SCI_PROPERTYTYPE", kText, kInteger},           // the type of a lexer property
    {4016, "SCI_DESCRIBEPROPERTY", kText, kBuffer},        // the description of a lexer property
    {4017, "SCI_DESCRIBEKEYWORDSETS", kInteger, kBuffer},  // the lexer's keyword sets
    {4024, "SCI_SETIDENTIFIERS", kInteger, kText},         // the identifiers of a sub-style
    {4026, "SCI_GETSUBSTYLEBASES", kInteger, kBuffer},     // the styles that have sub-styles
    {4030, "SCI_NAMEOFSTYLE", kInteger, kBuffer},          // the name of a lexer style
    {4031, "SCI_TAGSOFSTYLE", kInteger, kBuffer},          // the tags of a lexer style
    {4032, "SCI_DESCRIPTIONOFSTYLE", kInteger, kBuffer},   // the description of a lexer style
};

constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (kRows[i - 1].number >= kRows[i].number) return false;
  return true;
}
static_assert(Sorted(), "the message rows are looked up by halving: keep them sorted by number");

}  // namespace

const MessageRow* FindMessage(uint32_t message) {
  auto row = std::lower_bound(std::begin(kRows), std::end(kRows), message,
                              [](const MessageRow& r, uint32_t number) { return r.number < number; });
  return row != std::end(kRows) && row->number == message ? row : nullptr;
}

std::span<const MessageRow> MessageRows() { return kRows; }

}  // namespace editor
