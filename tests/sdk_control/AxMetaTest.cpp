// The control's interface as a late-binding host sees it: every method,
// property and event under its interface name, with its argument count and
// dispatch id, read from the meta-object alone.
#include <gtest/gtest.h>

#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <map>
#include <string>

#include "class_FMain.h"
#include "class_IAxPlay.h"

namespace {

// One expected interface member: its name, its argument count and the dispatch id the meta-object
// must record for it.
struct Member {
  const char* name;
  int args;  // -1 for a property
  int dispId;
};

// Methods: the interface's inputs; a method's final out-parameter is its
// return value (AxNet_Get_Colors answers its five values in a map).
constexpr Member kMethods[] = {
    {"AxNet_Connect", 0, 217},        {"AxNet_Disconn", 0, 218},        {"AxNet_PTZControl", 4, 219},
    {"AxNet_Play", 2, 221},           {"AxNet_Stop", 0, 222},           {"AxNet_SaveToJpg", 2, 237},
    {"AxNet_StartNmlRec", 1, 238},    {"AxNet_StopNmlRec", 1, 239},     {"GetLanguageText", 2, 234},
    {"AxNet_AudioPlayMask", 1, 242},  {"AxNet_GetDevTime", 0, 243},     {"AxNet_SetDevTime", 1, 244},
    {"AxNet_SetRecTimeLen", 3, 245},  {"AxNet_IsConnect", 0, 231},      {"AxNet_IsPlay", 0, 232},
    {"AxNet_SetRecPath", 3, 223},     {"AxNet_IsNmlRec", 1, 247},       {"AxNet_SetDecodeStyle", 1, 249},
    {"AxNet_SetDevReboot", 0, 250},   {"AxNet_SetDevDefault", 0, 251},  {"AxNet_Get_Colors", 1, 252},
    {"AxNet_Set_Colors", 6, 253},     {"AxNet_Set_ColorDefault", 1, 276}, {"AxNet_SerialTranslate", 2, 254},
    {"AxNet_ShowDeviceConfig", 2, 256}, {"AxNet_ClearAlarm", 1, 269},   {"AxNet_AddDspInfo", 1, 240},
    {"AxNet_DelDspInfo", 1, 241},     {"AxFile_Open", 2, 258},          {"AxFile_PlayCtrl", 3, 261},
    {"AxFile_GetPlayState", 0, 262},  {"AxFile_Close", 0, 263},         {"AxFile_AudioMute", 1, 264},
    {"AxFile_AddDspInfo", 1, 259},    {"AxFile_DelDspInfo", 1, 260},    {"AxFile_PlayFile", 1, 270},
};

// Properties are checked by name, readability, writability and dispatch id. The negative ids of
// Caption, Color, Font and Enabled are stored and compared like any other number.
constexpr Member kProperties[] = {
    {"DevIP", -1, 225},        {"SvrIP", -1, 226},       {"DataPort", -1, 227},     {"UserName", -1, 228},
    {"Password", -1, 229},     {"DevType", -1, 235},     {"Talk", -1, 257},         {"OcxSetupPath", -1, 265},
    {"Languages", -1, 233},    {"FileVersion", -1, 266}, {"SoftVersion", -1, 267},  {"SelectChannel", -1, 271},
    {"Brightness", -1, 272},   {"Contrast", -1, 273},    {"Hue", -1, 274},          {"Saturation", -1, 275},
    {"Sharpness", -1, 224},    {"AudioMute", -1, 277},   {"Zoom", -1, 279},         {"FullScreen", -1, 280},
    {"WebPort", -1, 220},      {"Visible", -1, 201},     {"AutoScroll", -1, 202},   {"AutoSize", -1, 203},
    {"AxBorderStyle", -1, 204}, {"Caption", -1, -518},   {"Color", -1, -501},       {"Font", -1, -512},
    {"KeyPreview", -1, 205},   {"PixelsPerInch", -1, 206}, {"PrintScale", -1, 207}, {"Scaled", -1, 208},
    {"Active", -1, 209},       {"DropTarget", -1, 210},  {"HelpFile", -1, 211},     {"ScreenSnap", -1, 212},
    {"SnapBuffer", -1, 213},   {"DoubleBuffered", -1, 214}, {"AlignDisabled", -1, 215},
    {"VisibleDockClientCount", -1, 216}, {"Enabled", -1, -514},
};

// Properties that must have no setter. Every other property in kProperties must be writable.
constexpr const char* kReadOnly[] = {"OcxSetupPath", "SelectChannel", "Active", "AlignDisabled",
                                     "VisibleDockClientCount"};

// Event ids come from EventDispId class-info entries, a numbering separate from methods and
// properties. That is why 201 to 216 appear here and among the properties too.
constexpr Member kEvents[] = {
    {"OnActivate", 0, 201},        {"OnClick", 0, 202},           {"OnCreate", 0, 203},
    {"OnDblClick", 0, 204},        {"OnDestroy", 0, 205},         {"OnDeactivate", 0, 206},
    {"OnKeyPress", 1, 207},        {"OnPaint", 0, 208},           {"OnNet_RenderAfter", 2, 209},
    {"OnNet_Alarm", 5, 210},       {"OnNet_VideoData", 5, 211},   {"OnNet_AudioData", 5, 212},
    {"OnFile_RenderAfter", 2, 213}, {"OnFile_VideoData", 5, 214}, {"OnFile_AudioData", 5, 215},
    {"OnChannelSelect", 1, 216},
};

// Reads one class-info value as an integer. A missing key and a non-numeric value both give 0, so
// any test expecting a real id fails either way.
int ClassInfo(const QMetaObject& mo, const std::string& key) {
  const int i = mo.indexOfClassInfo(key.c_str());
  return i < 0 ? 0 : QString::fromLatin1(mo.classInfo(i).value()).toInt();
}

// The one method of that name and kind; null when there is none or several.
const QMetaMethod* FindMethod(const QMetaObject& mo, const char* name, QMetaMethod::MethodType type,
                              QMetaMethod* out) {
  // Scans every method, inherited ones included. An overload or a second member with the same name
  // makes the lookup fail instead of picking one of them.
  int found = 0;
  for (int i = 0; i < mo.methodCount(); ++i) {
    const QMetaMethod m = mo.method(i);
    if (m.methodType() == type && m.name() == name) {
      *out = m;
      ++found;
    }
  }
  // Returns out itself on a unique match, so callers test the pointer and read the method through
  // out.
  return found == 1 ? out : nullptr;
}

TEST(AxMeta, EveryMethodByNameArgumentsAndDispatchId) {
  const QMetaObject& mo = vzsdk::TIAxPlay::staticMetaObject;
  for (const Member& m : kMethods) {
    SCOPED_TRACE(m.name);
    QMetaMethod method;
    // Only the Method kind counts, so a slot or signal with this name does not satisfy the check.
    ASSERT_NE(FindMethod(mo, m.name, QMetaMethod::Method, &method), nullptr);
    EXPECT_EQ(method.parameterCount(), m.args);
    EXPECT_EQ(method.access(), QMetaMethod::Public);
    // Method ids are stored under "DispId:" plus the name, the same key prefix that properties
    // use.
    EXPECT_EQ(ClassInfo(mo, std::string("DispId:") + m.name), m.dispId);
  }
}

TEST(AxMeta, EveryPropertyByNameAndDispatchId) {
  const QMetaObject& mo = vzsdk::TIAxPlay::staticMetaObject;
  for (const Member& p : kProperties) {
    SCOPED_TRACE(p.name);
    const int i = mo.indexOfProperty(p.name);
    ASSERT_GE(i, 0);
    const QMetaProperty prop = mo.property(i);
    EXPECT_TRUE(prop.isReadable());
    bool readOnly = false;
    // A linear check against the five read-only names.
    for (const char* r : kReadOnly) readOnly = readOnly || std::string(r) == p.name;
    // A property must be writable exactly when it is not listed, so a stray setter and a missing
    // one both fail.
    EXPECT_EQ(prop.isWritable(), !readOnly);
    EXPECT_EQ(ClassInfo(mo, std::string("DispId:") + p.name), p.dispId);
  }
}

TEST(AxMeta, EveryEventIsASignalWithItsArgumentsAndDispatchId) {
  const QMetaObject& mo = vzsdk::TIAxPlay::staticMetaObject;
  for (const Member& e : kEvents) {
    SCOPED_TRACE(e.name);
    QMetaMethod signal;
    ASSERT_NE(FindMethod(mo, e.name, QMetaMethod::Signal, &signal), nullptr);
    EXPECT_EQ(signal.parameterCount(), e.args);
    EXPECT_EQ(ClassInfo(mo, std::string("EventDispId:") + e.name), e.dispId);
  }
  // Data events hand over a copy a queued receiver can keep.
  QMetaMethod video;
  ASSERT_NE(FindMethod(mo, "OnNet_VideoData", QMetaMethod::Signal, &video), nullptr);
  // The first argument must be a QByteArray, so the signal carries its own value and not a pointer
  // into the reader's buffer.
  EXPECT_EQ(video.parameterMetaType(0), QMetaType::fromType<QByteArray>());
}

TEST(AxMeta, DispatchIdsAreUniquePerInterface) {
  const QMetaObject& mo = vzsdk::TIAxPlay::staticMetaObject;
  std::map<int, std::string> iface;
  std::map<int, std::string> events;
  // Starting at classInfoOffset counts only the entries declared on TIAxPlay itself, not those of
  // its base classes.
  for (int i = mo.classInfoOffset(); i < mo.classInfoCount(); ++i) {
    const std::string key = mo.classInfo(i).name();
    const int id = QString::fromLatin1(mo.classInfo(i).value()).toInt();
    // The table is chosen before the prefix filter below. Keys with neither prefix are then
    // skipped, and the rest go to either the event table or the interface table.
    auto& table = key.rfind("EventDispId:", 0) == 0 ? events : iface;
    if (key.rfind("DispId:", 0) != 0 && key.rfind("EventDispId:", 0) != 0) continue;
    // emplace fails when the id is already in that table, and the message names the repeating key
    // and its id.
    EXPECT_TRUE(table.emplace(id, key).second) << key << " repeats " << id;
  }
  // The totals tie the class info to the tables above: one interface id for each method and
  // property, one event id for each event, and no extra dispatch entries.
  EXPECT_EQ(iface.size(), std::size(kMethods) + std::size(kProperties));
  EXPECT_EQ(events.size(), std::size(kEvents));
}

TEST(AxMeta, TheOperatorFormIsTheSameInterfaceUnderItsOwnClass) {
  const QMetaObject& form = vzsdk::TFMain::staticMetaObject;
  // The form's class info names its CoClass. The control itself is not checked for such an entry
  // here.
  EXPECT_STREQ(form.classInfo(form.indexOfClassInfo("CoClass")).value(), "IvzPlay");
  // Checks one id on the form, then requires every method and event by name only, without argument
  // counts or ids.
  EXPECT_EQ(ClassInfo(form, "DispId:AxNet_Play"), 221);
  for (const Member& m : kMethods) {
    QMetaMethod method;
    EXPECT_NE(FindMethod(form, m.name, QMetaMethod::Method, &method), nullptr) << m.name;
  }
  for (const Member& e : kEvents) {
    QMetaMethod signal;
    EXPECT_NE(FindMethod(form, e.name, QMetaMethod::Signal, &signal), nullptr) << e.name;
  }
}

}  // namespace
