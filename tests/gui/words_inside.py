"""Every word of a PDF page lies inside the page, measured on the PDF's own text boxes
(pdftotext -bbox). Usage: words_inside.py WORDS.html LABEL [WORD ...]: each WORD must be there."""
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
page = re.search(r'<page width="([0-9.]+)" height="([0-9.]+)"', text)
width, height = float(page.group(1)), float(page.group(2))
words = re.findall(r'xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)<', text)
outside = [w[4] for w in words
           if float(w[0]) < 0 or float(w[1]) < 0 or float(w[2]) > width or float(w[3]) > height]
missing = [w for w in sys.argv[3:] if w not in {x[4] for x in words}]
print(f"{sys.argv[2]}: {len(words)} words on {width:.0f} x {height:.0f} pt, {len(outside)} outside {outside[:5]}"
      + (f", missing {missing}" if missing else ""))
sys.exit(0 if words and not outside and not missing else 1)
