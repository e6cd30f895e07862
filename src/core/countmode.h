// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvane {

// The launcher's count direction; each variant's count follows it.
enum class CountMode { Down, Up };

} // namespace quorvane
