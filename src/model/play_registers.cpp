/*
 * Runs one decoded navigation command on the registers, and separately works out which general
 * registers can affect the path. A run orders condition, setting and transfer by the command's
 * guard, writes the registers in place and gathers the transfer and the effect's words in one
 * result. The transfer is only handed back: following it is left to the caller. The steering part
 * reads no register values; it collects from one command after another which registers feed which,
 * as bit masks.
 */
#include "model/play_registers.hpp"

#include <string_view>

#include "io/format.hpp"

namespace {

// One runner serves one command: run() moves the result out, so a second run would start from a
// moved-from one.
class OperationRunner {
 public:
  OperationRunner(Registers& registers, bool describe) : r_(registers), describe_(describe) {}

  OperationRun run(const NavOperation& operation) {
    if (operation.guards == NavGuard::LINK) {
      // The condition reads the register the setting has just written.
      set(operation.setting);
      if (holds(operation.condition)) {
        transfer(operation.transfer);
      }
      return std::move(ran_);
    }
    // Here the condition reads the registers as they were before the setting. A false one ends the
    // command when it guards everything; otherwise it holds back the setting alone and the
    // transfer still runs.
    const bool conditionHolds = holds(operation.condition);
    if (!conditionHolds && operation.guards == NavGuard::ALL) {
      return std::move(ran_);
    }
    if (conditionHolds) {
      set(operation.setting);
    }
    transfer(operation.transfer);
    return std::move(ran_);
  }

 private:
  std::uint16_t value(const NavOperand& operand) const {
    switch (operand.kind) {
      case NavOperand::Kind::GPRM:
        // The remainder keeps the index inside the array whatever the operand says: 17 reads
        // GPRM1.
        return r_.gprm[operand.value % GPRM_COUNT];
      case NavOperand::Kind::SPRM:
        return r_.sprm[operand.value % SPRM_COUNT];
      case NavOperand::Kind::NUMBER:
        break;
    }
    return operand.value;
  }

  bool holds(const std::optional<NavCondition>& condition) const {
    if (!condition) {
      return true;
    }
    const std::uint16_t left = value(condition->left);
    const std::uint16_t right = value(condition->right);
    switch (condition->compare) {
      case 1:
        return (left & right) != 0;
      case 2:
        return left == right;
      case 3:
        return left != right;
      case 4:
        return left >= right;
      case 5:
        return left > right;
      case 6:
        return left <= right;
      case 7:
        return left < right;
      default:
        return true;
    }
  }

  void write(std::string_view name, unsigned number, std::uint16_t value) {
    if (!describe_) {
      return;
    }
    if (!ran_.effect.empty()) {
      ran_.effect += ", ";
    }
    if (name == "SPRM" && number == 8) {
      formatInto<"SPRM8 = button %d">(ran_.effect, value / BUTTON_UNIT);
    } else {
      formatInto<"%s%d = %d">(ran_.effect, name, number, value);
    }
  }
  void setGprm(unsigned number, std::uint16_t value) {
    r_.gprm[number % GPRM_COUNT] = value;
    write("GPRM", number % GPRM_COUNT, value);
  }
  void setSprm(unsigned number, std::uint16_t value) {
    r_.sprm[number] = value;
    write("SPRM", number, value);
  }
  void note(std::string_view text) {
    if (!describe_) {
      return;
    }
    if (!ran_.effect.empty()) {
      ran_.effect += ", ";
    }
    ran_.effect += text;
  }

  void set(const std::optional<NavSetting>& setting) {
    if (!setting) {
      return;
    }
    // Read once, before any write, so an operation that overwrites its own source register still
    // works with the old value.
    const std::uint16_t source = value(setting->source);
    switch (setting->kind) {
      case NavSettingKind::ARITHMETIC:
        operate(*setting, source);
        break;
      case NavSettingKind::STREAMS:
        for (std::size_t i = 0; i < setting->streams.size(); ++i) {
          // Entry 0 goes to SPRM1, entry 1 to SPRM2 and so on; an empty entry leaves its register
          // as it was.
          if (setting->streams[i]) {
            setSprm(static_cast<unsigned>(1 + i), value(*setting->streams[i]));
          }
        }
        break;
      case NavSettingKind::NAVIGATION_TIMER:
        setSprm(9, source);
        setSprm(10, setting->chain);
        note("the timer is not waited for");
        break;
      case NavSettingKind::GPRM_MODE:
        setGprm(setting->destination, source);
        if (setting->counter) {
          note("counter mode: not counted");
        }
        break;
      case NavSettingKind::KARAOKE_MODE:
        setSprm(11, source);
        break;
      case NavSettingKind::HIGHLIGHT_BUTTON:
        // Only the top six bits hold the button: 2053 becomes 2048, button 2.
        setSprm(8, static_cast<std::uint16_t>(source & 0xFC00U));
        break;
      case NavSettingKind::PARENTAL_LEVEL:
        setSprm(13, source);
        break;
    }
  }

  // GPRM d op= source, for the operations of types 3 to 6.
  void operate(const NavSetting& setting, std::uint16_t source) {
    const unsigned destination = setting.destination % GPRM_COUNT;
    // Kept because a swap still needs the old value after the destination is written.
    const std::uint16_t d = r_.gprm[destination];
    // The sums are done in unsigned and cut to 16 bits here, so they wrap: 3 - 5 gives 65534 and
    // 300 * 300 gives 24464. Unsigned also keeps 65535 * 65535 clear of signed overflow.
    const auto set = [&](unsigned value) {
      setGprm(destination, static_cast<std::uint16_t>(value));
    };
    switch (setting.operation) {
      case 2:  // Swp: a general register source takes the destination's value
        set(source);
        if (setting.source.kind == NavOperand::Kind::GPRM) {
          const unsigned other = setting.source.value % GPRM_COUNT;
          r_.gprm[other] = d;
          write("GPRM", other, d);
        }
        break;
      case 3:
        set(unsigned{d} + source);
        break;
      case 4:
        set(unsigned{d} - source);
        break;
      case 5:
        set(unsigned{d} * source);
        break;
      case 6:
        // Dividing by zero is undefined in C++, so the destination keeps its value and only the
        // words tell of it.
        if (source == 0) {
          note(describe_ ? format<"GPRM%d / 0: unchanged">(destination) : std::string());
        } else {
          set(d / source);
        }
        break;
      case 7:
        if (source == 0) {
          note(describe_ ? format<"GPRM%d mod 0: unchanged">(destination) : std::string());
        } else {
          set(d % source);
        }
        break;
      case 8:
        set(source == 0 ? 0 : 1);
        note("random: the trace takes 1");
        break;
      case 9:
        set(d & source);
        break;
      case 10:
        set(d | source);
        break;
      case 11:
        set(d ^ source);
        break;
      default:  // 1 Mov
        set(source);
        break;
    }
  }

  void transfer(const std::optional<NavTransfer>& transfer) {
    if (!transfer) {
      return;
    }
    ran_.transfer = transfer;
    // The range test leans on the order of the enumerators: LINK, LINK_CN and the kinds between
    // them count as links.
    const bool link =
        transfer->kind >= NavTransferKind::LINK && transfer->kind <= NavTransferKind::LINK_CN;
    // With button 0, SPRM8 keeps its value; button 2 stores 2048. This runs after the setting, so
    // it replaces a button the same command has set.
    if (link && transfer->button != 0) {
      r_.sprm[8] = static_cast<std::uint16_t>(transfer->button * BUTTON_UNIT);
      if (!describe_) {
        return;
      }
      formatInto<"%sSPRM8 = button %d">(ran_.effect, ran_.effect.empty() ? "" : ", ",
                                        transfer->button);
    }
  }

  Registers& r_;
  bool describe_ = true;
  OperationRun ran_;
};

}  // namespace

OperationRun ifoRunOperation(const NavOperation& operation, Registers& registers, bool describe) {
  return OperationRunner(registers, describe).run(operation);
}

namespace {

// A constant or a system register gives no bit and so adds nothing to a mask; GPRM5 gives 0x0020.
std::uint16_t gprmBit(const NavOperand& operand) {
  return operand.kind == NavOperand::Kind::GPRM
             ? static_cast<std::uint16_t>(1U << (operand.value % GPRM_COUNT))
             : std::uint16_t{0};
}

}  // namespace

// A setting counts whether or not its condition would hold, and sources are added but never
// removed. The mask may therefore name a register that ends up steering nothing, and the order in
// which commands are noted does not change the final mask.
void SteeringRegisters::note(const NavOperation& operation) {
  if (operation.condition) {
    mask_ |= gprmBit(operation.condition->left);
    mask_ |= gprmBit(operation.condition->right);
  }
  if (const std::optional<NavSetting>& setting = operation.setting) {
    const unsigned into = setting->destination % GPRM_COUNT;
    const std::uint16_t from = gprmBit(setting->source);
    switch (setting->kind) {
      case NavSettingKind::ARITHMETIC:
        sources_[into] |= from;
        // A swap passes values both ways, so each of the two registers becomes a source of the
        // other.
        if (setting->operation == 2 && from != 0) {  // Swp: the source takes the other's value
          sources_[setting->source.value % GPRM_COUNT] |= static_cast<std::uint16_t>(1U << into);
        }
        break;
      case NavSettingKind::GPRM_MODE:
        sources_[into] |= from;
        break;
      case NavSettingKind::STREAMS:
        for (const std::optional<NavOperand>& stream : setting->streams) {
          if (stream) {
            mask_ |= gprmBit(*stream);
          }
        }
        break;
      case NavSettingKind::NAVIGATION_TIMER:
      case NavSettingKind::KARAOKE_MODE:
      case NavSettingKind::HIGHLIGHT_BUTTON:
      case NavSettingKind::PARENTAL_LEVEL:
        mask_ |= from;
        break;
    }
  }
  // The closure: a register steers when one that steers takes its value from it. The set
  // only grows, so closing it again from where it stood is enough.
  for (bool grew = true; grew;) {
    grew = false;
    // Passes repeat because a register added late may stand before the one that added it. With
    // GPRM2 steering, GPRM2 = GPRM5 and GPRM5 = GPRM1, the first pass takes the mask from 0x0004
    // to 0x0024 and 0x0026, and the second looks at the sources of GPRM1. The loop ends because
    // each further pass needs a new bit and there are 16.
    for (unsigned r = 0; r < GPRM_COUNT; ++r) {
      if ((unsigned{mask_} >> r & 1U) != 0 && (mask_ | sources_[r]) != mask_) {
        mask_ = static_cast<std::uint16_t>(mask_ | sources_[r]);
        grew = true;
      }
    }
  }
}
