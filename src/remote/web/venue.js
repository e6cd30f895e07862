// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder of the /venue page's script: the page itself is written apart.
"use strict";
