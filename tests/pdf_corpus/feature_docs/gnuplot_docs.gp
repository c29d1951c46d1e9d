# Charts by gnuplot's pdfcairo terminal: translucent fills, pattern fills, pm3d gradients.
# Run as: gnuplot -e "outdir='DIR'" gnuplot_docs.gp
set terminal pdfcairo enhanced color size 6in,4.5in font "DejaVu Sans,10"

set output outdir."/gp_transparent.pdf"
set style fill transparent solid 0.4 noborder
set title "Translucent filled curves"
plot [0:10] sin(x)+1 with filledcurves y1=0 lc rgb "red", cos(x)+1 with filledcurves y1=0 lc rgb "blue", \
     sin(x/2)+0.5 with filledcurves y1=0 lc rgb "dark-green"

set output outdir."/gp_patterns.pdf"
set style fill transparent pattern 4 border
set title "Pattern fills"
set boxwidth 0.8
plot '+' using 1:(sin($1)+2) every ::1::8 with boxes fs pattern 1 lc rgb "navy", \
     '+' using ($1+0.3):(cos($1)+2) every ::1::8 with boxes fs pattern 2 lc rgb "orange", \
     '+' using ($1+0.6):(1+$1/5) every ::1::8 with boxes fs pattern 5 lc rgb "purple"

set output outdir."/gp_pm3d_map.pdf"
set style fill solid
set title "pm3d map"
set view map
set pm3d map interpolate 4,4
set palette defined (0 "black", 1 "blue", 2 "cyan", 3 "yellow", 4 "white")
set isosamples 40
splot [-3:3][-3:3] exp(-(x**2+y**2)/2)*cos(3*x)
unset pm3d

set output outdir."/gp_surface.pdf"
set title "pm3d surface with depth order"
set view 60,30
set pm3d depthorder
set style fill transparent solid 0.7
set isosamples 30
splot [-3:3][-3:3] sin(x)*cos(y) with pm3d
unset pm3d

set output outdir."/gp_multi.pdf"
set view
set title "Histograms, alpha"
set style fill transparent solid 0.5 border -1
binwidth=0.2
plot [-3:3] '+' using 1:(exp(-$1**2)) with boxes lc rgb "#ff0000", '+' using 1:(exp(-($1-1)**2)) with boxes lc rgb "#0000ff"
set title "Circles"
set style fill transparent solid 0.3 noborder
plot '+' using (sin($1*7)*5):(cos($1*11)*5):(abs($1)+0.5) with circles lc rgb "forest-green"
set title "Gradient background"
set object 1 rectangle from screen 0,0 to screen 1,1 fillcolor rgb "#ddeeff" behind
plot sin(x) lw 3
unset output
