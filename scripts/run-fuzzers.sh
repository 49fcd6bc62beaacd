#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a number of seconds. The record file fuzzer
# starts from real record files made by shiplog-files, so that it gets past the file header.
set -euo pipefail
fuzzbuild=$1 seconds=$2 files=$3
corpus=$fuzzbuild/corpus
rm -rf "$corpus" && mkdir -p "$corpus"/{input_decoder_fuzz,screen_image_fuzz,csv_fuzz,chart_csv_fuzz,record_file_fuzz,port_map_fuzz}
seed=$(mktemp -d)
trap 'rm -rf "$seed"' EXIT
printf 'ReferenceNo,Attention,Company,Zone,Weight,CodAmount\r\nA1,JOHN,ACME,5,10,12.50\r\nA2,JOHN,"B, INC",22,99,0\r\n' > "$seed/rows.csv"
(cd "$seed" && "$files" load shiplog.dat rows.csv >/dev/null)
cp "$seed/shiplog.dat" "$corpus/record_file_fuzz/shiplog.dat"
cp "$seed/rows.csv" "$corpus/csv_fuzz/rows.csv"
printf 'Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n004-005,005,305,205,105\r\n006,-,,224,124\r\n' > "$corpus/chart_csv_fuzz/zones.csv"
printf 'Postal Code,Zone\r\nA0A-A9Z,54\r\nm5v,051\r\n' > "$corpus/chart_csv_fuzz/canada.csv"
printf 'Weight,2,12,302\r\nLetter,,"$1,009.50",\r\n1 lb,$7.50,8.1,\r\n70,1.2345,-,9\r\n' > "$corpus/chart_csv_fuzz/rates.csv"
printf 'ShipperName,CodCharge,RecordHistory\r\nAcme,4.50,1\r\n' > "$corpus/chart_csv_fuzz/shipper.csv"
printf '# ports\r\nLPT1 = spool\nLPT2 = device /dev/usb/lp0  # labels\n\tlpt3=CUPS Raw_Q-1.a\nLPT4 = pdf\n' > "$corpus/port_map_fuzz/ports.map"
for f in input_decoder_fuzz screen_image_fuzz csv_fuzz chart_csv_fuzz record_file_fuzz port_map_fuzz; do
  echo "== $f"
  if ! "$fuzzbuild/bin/$f" "$corpus/$f" -max_total_time="$seconds" -print_final_stats=1 > "$fuzzbuild/$f.log" 2>&1; then
    tail -40 "$fuzzbuild/$f.log"
    exit 1
  fi
  grep -E 'stat::number_of_executed_units|stat::new_units_added' "$fuzzbuild/$f.log"
done
