/*
 * Turns the tracking state into tray menu labels and moves the menu from one layout to the next.
 * tray_layout_for builds a layout from the model, diff_tray_layouts lists what differs between two
 * of them, and apply_tray_ops carries that list out on the menu. No state is kept here, so the
 * caller has to pass as `from` the layout the menu really shows, because removals follow it. Slot
 * item ids carry a position instead of a project id, and parse_tray_slot_index turns such an id
 * back into the position.
 */
#include "services/tray_layout.hpp"

#include <algorithm>
#include <charconv>

#include "util/text.hpp"

namespace zendaro {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
// Counted in code points of the cleaned name, not in bytes; doubled ampersands come on top.
constexpr std::size_t kMaxLabelChars = 32;

using text::append_utf8;
using text::decode_utf8;

// Control characters other than whitespace.
bool is_dropped_control(char32_t cp) {
  // C0 controls, DEL and C1 controls. Tabs and line breaks are kept at this stage so that they
  // later become a space instead of gluing two words together.
  const bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
  return control && !text::is_white_space(cp);
}

// A malformed byte reads as U+FFFD, so it is not blank.
bool is_blank_name(std::string_view name) { return std::ranges::all_of(decode_utf8(name), text::is_white_space); }

TrayOp make_op(TrayOp::Kind kind, std::size_t index = 0, std::string text = {}, bool enabled = false) {
  return TrayOp{kind, index, std::move(text), enabled};
}

// Kinds that change which items the menu holds. apply_tray_ops does not carry them out one by one;
// a single one makes it rebuild the block.
bool is_structural(TrayOp::Kind kind) {
  using K = TrayOp::Kind;
  return kind == K::AddToggle || kind == K::RemoveToggle || kind == K::AddHeader || kind == K::RemoveHeader ||
         kind == K::AddSlot || kind == K::RemoveSlot;
}

}  // namespace

bool is_valid_tray_project_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  // The ranges are spelled out so that the locale has no say and bytes outside ASCII are refused.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::vector<TrayProjectItem> tray_slot_projects(const std::vector<TrayProjectItem>& projects) {
  std::vector<TrayProjectItem> taken;
  for (const auto& item : projects) {
    if (taken.size() == kMaxTraySlots) break;
    if (!is_valid_tray_project_id(item.id)) continue;
    // A repeated id uses up no slot: ids a, a, b fill two slots with a and b. Slot labels follow
    // the order of this list, so slot n stands for its element n.
    if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t.id == item.id; })) continue;
    taken.push_back(item);
  }
  return taken;
}

std::string sanitize_project_name(std::string_view name) {
  std::u32string chars = decode_utf8(name);
  std::erase_if(chars, is_dropped_control);

  std::u32string joined;
  bool pending_space = false;
  for (char32_t cp : chars) {
    if (text::is_white_space(cp)) {
      // The space is only noted here and written before the next visible character, so whitespace
      // at either end disappears and a run inside becomes one space.
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined.push_back(U' ');
    pending_space = false;
    joined.push_back(cp);
  }
  if (joined.empty()) return std::string(kUntitledProjectText);

  const bool cut = joined.size() > kMaxLabelChars;
  // A name of 33 characters keeps 31 and gains the ellipsis, while one of 32 stays whole. Cutting
  // before the ampersands are doubled keeps a pair from being split.
  if (cut) joined.resize(kMaxLabelChars - 1);
  std::string out;
  for (char32_t cp : joined) {
    append_utf8(out, cp);
    // Menus read a single ampersand as a mnemonic marker.
    if (cp == U'&') out.push_back('&');
  }
  if (cut) out += kEllipsis;
  return out;
}

TrayLayout tray_layout_for(const TrayQuickActionsModel& model) {
  TrayLayout layout;
  // The default layout has no labels, so a diff towards it removes the whole dynamic block.
  if (!model.tracking_ready) return layout;

  std::optional<std::string> name;
  // A blank name counts as no name; otherwise sanitize_project_name would put the untitled text on
  // the toggle.
  if (model.active_project_name && !is_blank_name(*model.active_project_name)) {
    name = sanitize_project_name(*model.active_project_name);
  }
  const std::string separator = " \u00b7 ";
  if (!model.is_tracking) {
    layout.toggle_label = name ? std::string(kStartTrackingText) + separator + *name : std::string(kStartTrackingText);
    layout.toggle_enabled = true;
  } else if (!model.on_break) {
    layout.toggle_label = name ? std::string(kStopTrackingText) + separator + *name : std::string(kStopTrackingText);
    layout.toggle_enabled = true;
  } else {
    layout.toggle_label = std::string(kStopTrackingText) + separator + std::string(kOnABreakText);
    layout.toggle_enabled = false;
  }

  for (const auto& item : tray_slot_projects(model.projects)) {
    layout.slot_labels.push_back(sanitize_project_name(item.name));
  }
  // The header is present exactly when there are slots. apply_tray_ops relies on this, since it
  // inserts slots only beneath a header.
  if (!layout.slot_labels.empty()) {
    layout.header_label = std::string(model.is_tracking ? kSwitchToText : kStartOnText);
  }
  return layout;
}

// Compares toggle, header and slots separately. An added item also gets its text, because it may
// still carry an earlier label. Going from slots A, B to A, C, D gives a new text for slot 1, then
// an add and a text for slot 2.
std::vector<TrayOp> diff_tray_layouts(const TrayLayout& from, const TrayLayout& to) {
  using K = TrayOp::Kind;
  std::vector<TrayOp> ops;
  if (!from.toggle_label && to.toggle_label) {
    ops.push_back(make_op(K::AddToggle));
    ops.push_back(make_op(K::SetToggleText, 0, *to.toggle_label));
    ops.push_back(make_op(K::SetToggleEnabled, 0, {}, to.toggle_enabled));
  } else if (from.toggle_label && !to.toggle_label) {
    ops.push_back(make_op(K::RemoveToggle));
  } else if (from.toggle_label && to.toggle_label) {
    if (*from.toggle_label != *to.toggle_label) ops.push_back(make_op(K::SetToggleText, 0, *to.toggle_label));
    if (from.toggle_enabled != to.toggle_enabled) ops.push_back(make_op(K::SetToggleEnabled, 0, {}, to.toggle_enabled));
  }

  if (!from.header_label && to.header_label) {
    ops.push_back(make_op(K::AddHeader));
    ops.push_back(make_op(K::SetHeaderText, 0, *to.header_label));
  } else if (from.header_label && !to.header_label) {
    ops.push_back(make_op(K::RemoveHeader));
  } else if (from.header_label && to.header_label && *from.header_label != *to.header_label) {
    ops.push_back(make_op(K::SetHeaderText, 0, *to.header_label));
  }

  // Slots are compared by position. Dropping A from A, B, C relabels slots 0 and 1 and removes
  // slot 2, so the removed item is the last one.
  for (std::size_t i = 0; i < kMaxTraySlots; ++i) {
    const bool had = i < from.slot_labels.size();
    const bool has = i < to.slot_labels.size();
    if (had && has) {
      if (from.slot_labels[i] != to.slot_labels[i]) ops.push_back(make_op(K::SetSlotText, i, to.slot_labels[i]));
    } else if (had) {
      ops.push_back(make_op(K::RemoveSlot, i));
    } else if (has) {
      ops.push_back(make_op(K::AddSlot, i));
      ops.push_back(make_op(K::SetSlotText, i, to.slot_labels[i]));
    }
  }
  return ops;
}

platform::PortStatus apply_tray_ops(platform::TrayMenu& menu, const TrayLayout& from, const TrayLayout& to,
                          const std::vector<TrayOp>& ops) {
  using K = TrayOp::Kind;
  bool structural = false;
  // Texts and flags are set first, also on items that are not in the menu yet, so an item already
  // has its new label when it is inserted.
  for (const auto& op : ops) {
    platform::PortStatus done;
    switch (op.kind) {
      case K::SetToggleText: done = menu.set_item_text(kTrayToggleId, op.text); break;
      case K::SetToggleEnabled: done = menu.set_item_enabled(kTrayToggleId, op.enabled); break;
      case K::SetHeaderText: done = menu.set_item_text(kTrayHeaderId, op.text); break;
      case K::SetSlotText: done = menu.set_item_text(tray_slot_item_id(op.index), op.text); break;
      default: structural = structural || is_structural(op.kind); break;
    }
    if (!done) return done;
  }
  if (!structural) return {};

  // The block is taken out as the old layout had it and put back whole, so the positions
  // below never depend on which items happened to change.
  auto remove = [&](std::string_view id) { return menu.remove_item(id); };
  auto insert = [&](std::string_view id, std::size_t position) { return menu.insert_item(id, position); };
  if (from.toggle_label) {
    if (auto r = remove(kTrayToggleId); !r) return r;
  }
  if (from.header_label) {
    if (auto r = remove(kTrayTopSeparatorId); !r) return r;
    if (auto r = remove(kTrayHeaderId); !r) return r;
  }
  for (std::size_t i = 0; i < std::min(from.slot_labels.size(), kMaxTraySlots); ++i) {
    if (auto r = remove(tray_slot_item_id(i)); !r) return r;
  }
  // The bottom separator goes with the toggle, not the header: the insertion below adds it
  // whenever there is a toggle, even without slots.
  if (from.toggle_label) {
    if (auto r = remove(kTrayBottomSeparatorId); !r) return r;
  }

  if (!to.toggle_label) return {};
  // The block sits at the top of the menu: toggle at 0, separator at 1, header at 2, slots from 3.
  // With two slots the bottom separator lands at 5, and without a header at 1. Each position
  // counts on the earlier inserts having been done.
  if (auto r = insert(kTrayToggleId, 0); !r) return r;
  std::size_t next = 1;
  if (to.header_label) {
    if (auto r = insert(kTrayTopSeparatorId, 1); !r) return r;
    if (auto r = insert(kTrayHeaderId, 2); !r) return r;
    const std::size_t slots = std::min(to.slot_labels.size(), kMaxTraySlots);
    for (std::size_t k = 0; k < slots; ++k) {
      if (auto r = insert(tray_slot_item_id(k), 3 + k); !r) return r;
    }
    next = 3 + slots;
  }
  return insert(kTrayBottomSeparatorId, next);
}

std::string tray_slot_item_id(std::size_t index) { return std::string(kTraySlotPrefix) + std::to_string(index); }

// The index is not held against kMaxTraySlots, so "tray_project_slot_9" gives 9 and callers must
// check the range before using it.
std::optional<std::size_t> parse_tray_slot_index(std::string_view item_id) {
  if (item_id.size() <= kTraySlotPrefix.size() || !item_id.starts_with(kTraySlotPrefix)) return std::nullopt;
  std::string_view digits = item_id.substr(kTraySlotPrefix.size());
  // from_chars takes no leading plus, so it is removed first; a second one then fails the digit
  // check.
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t index = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // A number too large for size_t gives none instead of a wrapped index.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

platform::TraySpec tray_menu_spec() {
  platform::TraySpec spec;
  spec.id = std::string(kTrayIconId);
  spec.tooltip = std::string(kTrayTooltip);
  spec.fixed = {
      {std::string(kTrayRestoreId), std::string(kTrayRestoreText)},
      {std::string(kTrayDashboardId), std::string(kTrayDashboardText)},
      {std::string(kTrayShowWidgetId), std::string(kTrayShowWidgetText)},
      {std::string(kTrayQuitSeparatorId), {}, true, true},
      {std::string(kTrayQuitId), std::string(kTrayQuitText)},
  };
  // These items stay out of the menu until apply_tray_ops inserts them. Their texts are only
  // starting values, as the diff that adds an item also sets its text.
  spec.detached = {
      {std::string(kTrayToggleId), std::string(kStartTrackingText)},
      {std::string(kTrayHeaderId), std::string(kStartOnText), false},
      {std::string(kTrayTopSeparatorId), {}, true, true},
      {std::string(kTrayBottomSeparatorId), {}, true, true},
  };
  // All slot items exist from the start, so apply_tray_ops only ever has to insert and remove them
  // by id.
  for (std::size_t i = 0; i < kMaxTraySlots; ++i) spec.detached.push_back({tray_slot_item_id(i), {}});
  return spec;
}

}  // namespace zendaro
