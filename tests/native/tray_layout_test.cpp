/*
 * Checks how a quick-actions model becomes a tray menu, without a display or a bus.
 * tray_layout_for turns a model into a layout, diff_tray_layouts turns two layouts into a list of
 * operations, and apply_tray_ops carries these out on a menu. That menu is either a fake tray,
 * which shows the resulting entries, or a recorder, which shows the exact calls and can refuse
 * one. Whoever applies layouts has to keep the last one, since the next diff starts from it. The
 * other tests cover the menu spec and the rules for names, ids and labels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/tray.hpp"
#include "platform/menu_label.hpp"
#include "services/tray_layout.hpp"

using namespace zendaro;

namespace {

// The ids p0, p1 and so on are valid and distinct, so up to five projects become slots. Their
// names match slot_names for the same count.
TrayQuickActionsModel model(bool ready, bool tracking, bool on_break, std::optional<std::string> name,
                            size_t project_count) {
  TrayQuickActionsModel m{ready, tracking, on_break, {}, std::move(name)};
  for (size_t i = 0; i < project_count; ++i) m.projects.push_back({"p" + std::to_string(i), "Project " + std::to_string(i)});
  return m;
}

std::vector<std::string> slot_names(size_t count) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back("Project " + std::to_string(i));
  return names;
}

// Logs every menu call, so a test sees exactly what the menu is asked to do.
struct RecordingMenu final : platform::TrayMenu {
  std::vector<std::string> calls;
  // A prefix of the call to refuse. A refused call is not logged, so the last entry in calls is
  // the last one that succeeded.
  std::optional<std::string> fail_on;
  platform::PortStatus record(std::string call) {
    if (fail_on && call.starts_with(*fail_on)) return std::unexpected("menu refused " + call);
    calls.push_back(std::move(call));
    return {};
  }
  platform::PortStatus set_item_text(std::string_view id, std::string_view text) override {
    return record("text " + std::string(id) + "=" + std::string(text));
  }
  platform::PortStatus set_item_enabled(std::string_view id, bool enabled) override {
    return record("enabled " + std::string(id) + "=" + (enabled ? "1" : "0"));
  }
  platform::PortStatus insert_item(std::string_view id, size_t position) override {
    return record("insert " + std::string(id) + "@" + std::to_string(position));
  }
  platform::PortStatus remove_item(std::string_view id) override { return record("remove " + std::string(id)); }
};

// A fake tray built with the real menu spec; `apply` moves it from one layout to the next.
struct Menu {
  platform::FakeTray tray;
  platform::TrayMenu* menu = nullptr;
  // Must mirror what the menu holds, because the next diff is taken from it. The default layout
  // stands for a menu with only the fixed entries.
  TrayLayout shown;
  Menu() { menu = *tray.build(tray_menu_spec(), {}, {}); }
  void apply(const TrayLayout& next) {
    // On failure the assertion leaves only this helper, before shown is updated; the calling test
    // carries on.
    ASSERT_TRUE(apply_tray_ops(*menu, shown, next, diff_tray_layouts(shown, next)));
    shown = next;
  }
};

const std::vector<std::string> kFixed = {"tray_restore", "tray_dashboard", "tray_show_widget", "tray_quit_separator",
                                         "tray_quit"};

std::vector<std::string> with_fixed(std::vector<std::string> dynamic) {
  dynamic.insert(dynamic.end(), kFixed.begin(), kFixed.end());
  return dynamic;
}

}  // namespace

TEST(TrayLayoutTest, ToggleLabelHeaderAndSlotsFollowTheModel) {
  const std::string start = "Start tracking";
  const std::string stop = "Stop tracking";
  struct Case {
    const char* what;
    TrayQuickActionsModel input;
    TrayLayout expected;
  };
  // The toggle reads as verb, middle dot, name. While tracking, a break takes the name's place and
  // disables the item, so Client A on a break gives "Stop tracking · On a break"; while idle the
  // flag has no effect. Without projects there is no header. Layout labels already hold sanitised
  // text, hence the doubled ampersand in R&&D.
  const std::vector<Case> cases = {
      {"not ready shows nothing, whatever else is set", model(false, true, false, "Deep work", 3), {}},
      {"idle without a name", model(true, false, false, std::nullopt, 0), {start, true, std::nullopt, {}}},
      {"idle with a name and one project", model(true, false, false, "Deep work", 1),
       {start + " \u00b7 Deep work", true, "Start on", slot_names(1)}},
      {"a break flag while idle changes nothing", model(true, false, true, std::nullopt, 2),
       {start, true, "Start on", slot_names(2)}},
      {"tracking without a name", model(true, true, false, std::nullopt, 5), {stop, true, "Switch to", slot_names(5)}},
      {"tracking with a name", model(true, true, false, "Client A", 0), {stop + " \u00b7 Client A", true, std::nullopt, {}}},
      {"on a break the toggle cannot be clicked", model(true, true, true, "Client A", 2),
       {stop + " \u00b7 On a break", false, "Switch to", slot_names(2)}},
      {"a blank name counts as none", model(true, false, false, " \t ", 0), {start, true, std::nullopt, {}}},
      {"the active name is sanitised", model(true, true, false, "  R&D   team ", 0),
       {stop + " \u00b7 R&&D team", true, std::nullopt, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_layout_for(c.input), c.expected) << c.what;
}

TEST(TrayLayoutTest, SlotsTakeTheFirstFiveDistinctValidIds) {
  // Invalid and repeated ids are dropped before the limit of five counts. Of these eight, the
  // second a and the id with a space go, a to e fill the slots and f is left out. The first name
  // given for a wins.
  const std::vector<TrayProjectItem> projects = {
      {"a", "A"}, {"b", "B"}, {"a", "A again"}, {"a b", "spaced"}, {"c", "C"}, {"d", "D"}, {"e", "E"}, {"f", "F"},
  };
  const std::vector<TrayProjectItem> expected = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}};
  EXPECT_EQ(tray_slot_projects(projects), expected);

  const auto layout = tray_layout_for({true, false, false, projects, std::nullopt});
  EXPECT_EQ(layout.slot_labels, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST(TrayLayoutTest, ProjectIdRules) {
  struct Case {
    std::string id;
    bool valid;
  };
  // Valid ids here have 1 to 64 characters from ASCII letters, digits, hyphen and underscore. The
  // two long ids sit on either side of the limit.
  const std::vector<Case> cases = {
      {"", false},
      {std::string(64, 'x'), true},
      {std::string(65, 'x'), false},
      {"Az09-_", true},
      {"3f2a1c9e-5d7b-4e2a-9c1f-0a1b2c3d4e5f", true},
      {"a.b", false},
      {"a b", false},
      {"caf\u00e9", false},
      {"a/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_tray_project_id(c.id), c.valid) << c.id;
}

TEST(TrayLayoutTest, SanitizeProjectName) {
  const std::string ellipsis = "\u2026";
  struct Case {
    std::string input;
    std::string expected;
  };
  // Whitespace runs, U+0085 and the no-break space included, become one space and the ends are
  // trimmed; other control characters vanish without a gap. If nothing is left, the placeholder
  // name is used. The limit of 32 characters includes the ellipsis: 33 letters keep 31 and gain
  // one, while 32 stay whole. A byte that is not valid UTF-8 becomes U+FFFD.
  const std::vector<Case> cases = {
      {"Website redesign", "Website redesign"},
      {std::string(33, 'a'), std::string(31, 'a') + ellipsis},
      {std::string(32, 'a'), std::string(32, 'a')},
      {"", "Untitled project"},
      {"  \t\n \x01\x1f\x7f ", "Untitled project"},
      {"R&D", "R&&D"},
      {"  two \t\r\n words  ", "two words"},
      {"bell\x07removed", "bellremoved"},
      {"next\u0085line", "next line"},
      {"c1\u0090control", "c1control"},
      {"no\u00a0break", "no break"},
      // Characters, not bytes: 33 two-byte letters are cut like 33 ASCII ones.
      {[] { std::string s; for (int i = 0; i < 33; ++i) s += "\u00e9"; return s; }(),
       [] { std::string s; for (int i = 0; i < 31; ++i) s += "\u00e9"; return s + "\u2026"; }()},
      // Doubling happens after the cut, so the label may pass 32 characters.
      {std::string(32, '&'), std::string(64, '&')},
      {std::string(33, '&'), std::string(62, '&') + ellipsis},
      {"bad\xff", "bad\ufffd"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_project_name(c.input), c.expected) << c.input;
}

TEST(TrayLayoutTest, SlotIndexFromItemId) {
  struct Case {
    std::string id;
    std::optional<size_t> index;
  };
  // What follows the prefix must be a decimal number to its very end, with at most one plus sign
  // in front. A value too large for the index type gives no index, instead of wrapping round.
  const std::vector<Case> cases = {
      {"tray_project_slot_0", 0},
      {"tray_project_slot_4", 4},
      {"tray_project_slot_+3", 3},
      {"tray_project_slot_7", 7},  // parsed; the click handler finds no slot there
      {"tray_project_slot_", std::nullopt},
      {"tray_project_slot_+", std::nullopt},
      {"tray_project_slot_++1", std::nullopt},
      {"tray_project_slot_-1", std::nullopt},
      {"tray_project_slot_a", std::nullopt},
      {"tray_project_slot_1 ", std::nullopt},
      {"tray_project_slot_99999999999999999999999", std::nullopt},
      {"tray_toggle_tracking", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tray_slot_index(c.id), c.index) << c.id;
}

TEST(TrayLayoutTest, MenuForZeroOneAndFiveSlots) {
  using Ids = std::vector<std::string>;
  struct Case {
    size_t slots;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {0, with_fixed({"tray_toggle_tracking", "tray_bottom_separator"})},
      {1, with_fixed({"tray_toggle_tracking", "tray_top_separator", "tray_projects_header", "tray_project_slot_0",
                      "tray_bottom_separator"})},
      {5, with_fixed({"tray_toggle_tracking", "tray_top_separator", "tray_projects_header", "tray_project_slot_0",
                      "tray_project_slot_1", "tray_project_slot_2", "tray_project_slot_3", "tray_project_slot_4",
                      "tray_bottom_separator"})},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh menu and goes from the fixed entries to its slots and back, so both
    // building and removing the block are checked. With no slots the header and top separator stay
    // out as well.
    Menu m;
    EXPECT_EQ(m.tray.menu_ids(), kFixed) << "only the fixed entries before any model";
    m.apply(tray_layout_for(model(true, false, false, std::nullopt, c.slots)));
    EXPECT_EQ(m.tray.menu_ids(), c.expected) << c.slots << " slots";
    m.apply(tray_layout_for(model(false, false, false, std::nullopt, c.slots)));
    EXPECT_EQ(m.tray.menu_ids(), kFixed) << "back to the fixed entries when not ready";
  }
}

TEST(TrayLayoutTest, LabelChangesAreMadeInPlace) {
  const TrayLayout from = tray_layout_for(model(true, false, false, "A", 3));
  // The slot count stays at 3, so nothing has to be inserted or removed. Tracking changes the verb
  // and the header, and the break disables the toggle and hides the name A.
  TrayQuickActionsModel next = model(true, true, true, "A", 3);
  next.projects[1].name = "Renamed";
  const TrayLayout to = tray_layout_for(next);

  using K = TrayOp::Kind;
  // The order is part of the check. The number is the slot index for SetSlotText, and the last
  // field of SetToggleEnabled is the new state.
  const std::vector<TrayOp> expected = {
      {K::SetToggleText, 0, "Stop tracking \u00b7 On a break", false},
      {K::SetToggleEnabled, 0, "", false},
      {K::SetHeaderText, 0, "Switch to", false},
      {K::SetSlotText, 1, "Renamed", false},
  };
  EXPECT_EQ(diff_tray_layouts(from, to), expected);

  RecordingMenu menu;
  ASSERT_TRUE(apply_tray_ops(menu, from, to, diff_tray_layouts(from, to)));
  EXPECT_EQ(menu.calls, (std::vector<std::string>{"text tray_toggle_tracking=Stop tracking \u00b7 On a break",
                                                  "enabled tray_toggle_tracking=0",
                                                  "text tray_projects_header=Switch to",
                                                  "text tray_project_slot_1=Renamed"}));
  EXPECT_TRUE(diff_tray_layouts(to, to).empty()) << "an equal layout needs no change";
}

TEST(TrayLayoutTest, ThreeSlotsToTwoRebuildsTheBlock) {
  const TrayLayout from = tray_layout_for(model(true, false, false, std::nullopt, 3));
  const TrayLayout to = tray_layout_for(model(true, false, false, std::nullopt, 2));
  using K = TrayOp::Kind;
  // The diff names just the slot that goes, yet applying it takes the whole block apart and builds
  // it again.
  EXPECT_EQ(diff_tray_layouts(from, to), (std::vector<TrayOp>{{K::RemoveSlot, 2, "", false}}));

  RecordingMenu menu;
  ASSERT_TRUE(apply_tray_ops(menu, from, to, diff_tray_layouts(from, to)));
  // Seven removals for the old block, then six insertions for the new one. With the old block out,
  // the fixed entries start at position 0, so inserting at 0 to 5 puts the new block above them in
  // order.
  EXPECT_EQ(menu.calls, (std::vector<std::string>{
                            "remove tray_toggle_tracking", "remove tray_top_separator", "remove tray_projects_header",
                            "remove tray_project_slot_0", "remove tray_project_slot_1", "remove tray_project_slot_2",
                            "remove tray_bottom_separator", "insert tray_toggle_tracking@0",
                            "insert tray_top_separator@1", "insert tray_projects_header@2",
                            "insert tray_project_slot_0@3", "insert tray_project_slot_1@4",
                            "insert tray_bottom_separator@5"}));

  Menu m;
  m.apply(from);
  m.apply(to);
  EXPECT_EQ(m.tray.menu_ids(), with_fixed({"tray_toggle_tracking", "tray_top_separator", "tray_projects_header",
                                           "tray_project_slot_0", "tray_project_slot_1", "tray_bottom_separator"}));
}

TEST(TrayLayoutTest, FirstMenuErrorStopsTheUpdate) {
  const TrayLayout from = tray_layout_for(model(true, false, false, std::nullopt, 1));
  const TrayLayout to = tray_layout_for(model(true, true, false, "B", 0));
  RecordingMenu menu;
  // Going from one slot to none rebuilds the block, removing the toggle first and this separator
  // second. The refusal ends the update there: the toggle is not put back, so the menu is left
  // between the two layouts.
  menu.fail_on = "remove tray_top_separator";
  auto done = apply_tray_ops(menu, from, to, diff_tray_layouts(from, to));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "menu refused remove tray_top_separator");
  EXPECT_EQ(menu.calls.back(), "remove tray_toggle_tracking");
}

TEST(TrayLayoutTest, MenuSpecHasTheFixedEntriesAndDetachedItems) {
  const platform::TraySpec spec = tray_menu_spec();
  EXPECT_EQ(spec.id, "zendaro-tray");
  EXPECT_EQ(spec.tooltip, "Zendaro");
  std::vector<std::string> fixed_texts;
  for (const auto& item : spec.fixed) fixed_texts.push_back(item.separator ? "-" : item.text);
  EXPECT_EQ(fixed_texts, (std::vector<std::string>{"Open Zendaro", "Open dashboard", "Show widget", "-", "Quit Zendaro"}));
  // Nine is what the largest menu needs beyond the fixed entries: toggle, header, two separators
  // and five slots. The toggle and header start with their idle texts.
  ASSERT_EQ(spec.detached.size(), 9u);
  EXPECT_EQ(spec.detached[0].text, "Start tracking");
  EXPECT_TRUE(spec.detached[0].enabled);
  EXPECT_EQ(spec.detached[1].text, "Start on");
  EXPECT_FALSE(spec.detached[1].enabled) << "the header is a caption";
  EXPECT_EQ(spec.detached.back().id, "tray_project_slot_4");
}

TEST(TrayLayoutTest, GtkLabelsEscapeTheMnemonicMarker) {
  struct Case {
    std::string label;
    std::string expected;
  };
  // In a layout label && stands for one ampersand, while GTK takes & as it is and reads a single
  // underscore as a mnemonic. So && shrinks to & and _ grows to __. Sanitising a&&b gives four
  // ampersands, which come back here as the two that were typed.
  const std::vector<Case> cases = {
      {"my_project", "my__project"},
      {"__init__", "____init____"},
      {sanitize_project_name("R&D"), "R&D"},
      {sanitize_project_name("a&&b"), "a&&b"},
      {"lone & stays", "lone & stays"},
      {"Start tracking \u00b7 x_y", "Start tracking \u00b7 x__y"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::gtk_menu_label(c.label), c.expected) << c.label;
}
