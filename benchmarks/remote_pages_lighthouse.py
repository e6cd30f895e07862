#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lighthouse's scores for /show and /control, phone and desktop, and the time to the first
digits on a CPU slowed down four times, in Debian's headless Chromium on the same host.

    python3 benchmarks/remote_pages_lighthouse.py --binary build/ci/src/quorvane [--npm build/ci/npm]

Installs lighthouse@12.2.3 from npm into the --npm folder (once), then cuts itself off the
network (a namespace with loopback only) and runs the program under Xvfb with its remote server
on and the six-digit timer open. Lighthouse runs with its defaults: "mobile" emulates a phone
with a CPU four times slower and a slow 4G line (simulated), "desktop" is its desktop preset.
The time to the first digits: from the start of the navigation to the animation frame that first
drew the digits, with the CPU slowed four times through DevTools (no network throttling: the
pages come over a LAN); the median of several loads. Figures only; nothing is asserted.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import remote  # noqa: E402
from harness.browser import CHROMIUM, Browser, free_port, isolate_network  # noqa: E402

LIGHTHOUSE = "lighthouse@12.2.3"
LAUNCHER_START_SIX = (2595, 3720, 3480, 330)
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
PHONE = (412, 915)


def install(prefix):
    cli = os.path.join(prefix, "node_modules", "lighthouse", "cli", "index.js")
    if not os.path.exists(cli):
        subprocess.run(["npm", "install", "--prefix", prefix, "--no-audit", "--no-fund", "--loglevel=error",
                        LIGHTHOUSE], check=True)
    return cli


def lighthouse(cli, url, form_factor, folder):
    out = os.path.join(folder, f"lighthouse-{form_factor}-{int(time.time() * 1000)}.json")
    argv = ["node", cli, url, "--quiet", "--output=json", f"--output-path={out}",
            f"--only-categories={','.join(CATEGORIES)}",
            "--chrome-flags=--headless=new --no-sandbox --disable-gpu --disable-background-networking "
            "--disable-component-update --disable-sync --no-first-run --mute-audio"]
    if form_factor == "desktop":
        argv.append("--preset=desktop")
    subprocess.run(argv, check=True, env=dict(os.environ, CHROME_PATH=CHROMIUM))
    with open(out, encoding="utf-8") as f:
        report = json.load(f)
    scores = {c: round(100 * report["categories"][c]["score"]) for c in CATEGORIES}
    audits = report["audits"]
    scores["fcp"] = audits["first-contentful-paint"]["numericValue"]
    scores["tbt"] = audits["total-blocking-time"]["numericValue"]
    scores["cls"] = audits["cumulative-layout-shift"]["numericValue"]
    scores["failed"] = sorted(a for a, v in audits.items()
                              if v.get("score") is not None and v["score"] < 1 and v.get("scoreDisplayMode") == "binary")
    return scores


def first_digits(browser, url, slowdown, loads):
    """Milliseconds from the navigation's start to the frame that first drew the digits."""
    times = []
    for _ in range(loads):
        browser.open("about:blank")
        browser.cdp("Emulation.setCPUThrottlingRate", rate=slowdown)
        browser.open(url)
        times.append(browser.wait("var c = quorvane.view.changes;"
                                  "return c.length ? c[0].at - performance.timeOrigin : null;", 20))
        browser.cdp("Emulation.setCPUThrottlingRate", rate=1)
    return statistics.median(times), min(times), max(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--npm", default=os.path.join("build", "ci", "npm"))
    parser.add_argument("--loads", type=int, default=7)
    args = parser.parse_args()
    cli = install(os.path.abspath(args.npm))
    isolate_network()

    port = free_port()
    with harness.Session(width=1024, height=768) as s:
        program = s.start_program(os.path.abspath(args.binary), f"--remote={port}")
        links = remote.Links.wait(program)
        s.click_twips(s.find_window("Form1024", timeout=20), *LAUNCHER_START_SIX)
        s.find_window("SixDigit1024")
        urls = {"show": links.url("/show") + f"#key={links.view}",
                "control": links.url("/control") + f"#key={links.control}"}
        scores = {(page, ff): lighthouse(cli, url, ff, s.dir) for page, url in urls.items()
                  for ff in ("mobile", "desktop")}
        timings = {}
        with Browser(s.dir, size=PHONE, name="timing") as b:
            b.viewport(*PHONE, mobile=True)
            for page, url in urls.items():
                for slowdown in (1, 4):
                    timings[(page, slowdown)] = first_digits(b, url, slowdown, args.loads)
        program.stop()

    print("Lighthouse 12.2.3 (Debian's chromium, headless, same host)")
    print()
    print("| page | form factor | performance | accessibility | best practices | SEO | FCP | TBT | CLS |")
    print("|---|---|---|---|---|---|---|---|---|")
    for (page, ff), v in scores.items():
        print(f"| /{page} | {ff} | {v['performance']} | {v['accessibility']} | {v['best-practices']} | {v['seo']} "
              f"| {v['fcp']:.0f} ms | {v['tbt']:.0f} ms | {v['cls']:.3f} |")
    print()
    for (page, ff), v in scores.items():
        if v["failed"]:
            print(f"/{page} {ff}: audits not passed: {', '.join(v['failed'])}")
    print()
    print(f"Time to the first digits, {args.loads} loads each, {PHONE[0]} x {PHONE[1]} phone viewport")
    print()
    print("| page | CPU | median | fastest | slowest |")
    print("|---|---|---|---|---|")
    for (page, slowdown), (median, low, high) in timings.items():
        print(f"| /{page} | {'as is' if slowdown == 1 else f'{slowdown}x slower'} | {median:.0f} ms "
              f"| {low:.0f} ms | {high:.0f} ms |")


if __name__ == "__main__":
    main()
