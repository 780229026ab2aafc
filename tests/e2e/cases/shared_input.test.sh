# A shell that dies leaves no line it ran behind.

#### SIGPIPE: its output is a pipe nobody reads
## via: sh
cat > first <<'EOF'
sleep 0.2
echo first >> log
echo to-a-closed-pipe
EOF
{ cat first; sleep 0.6; echo 'echo third >> log'; } | { "$TINDLE" | true; sh; }
sleep 0.2
cat log
## STDOUT:
first
third
## END

#### SIGTERM while it waits for a line
## via: sh
cat > first <<'EOF'
sh -c '(sleep 0.2; kill -TERM $PPID) &'
echo first >> log
EOF
{ cat first; sleep 0.6; echo 'echo third >> log'; } | { "$TINDLE"; sh; } 2>/dev/null
sleep 0.2
cat log
## STDOUT:
first
third
## END

#### SIGINT
## via: sh
cat > first <<'EOF'
sh -c '(sleep 0.2; kill -INT $PPID) &'
echo first >> log
EOF
{ cat first; sleep 0.6; echo 'echo third >> log'; } | { "$TINDLE"; sh; } 2>/dev/null
sleep 0.2
cat log
## STDOUT:
first
third
## END

#### SIGHUP
## via: sh
cat > first <<'EOF'
sh -c '(sleep 0.2; kill -HUP $PPID) &'
echo first >> log
EOF
{ cat first; sleep 0.6; echo 'echo third >> log'; } | { "$TINDLE"; sh; } 2>/dev/null
sleep 0.2
cat log
## STDOUT:
first
third
## END

# A reader that kept the input gets no line the shell ran.
# A program left running with the input (a daemon) reads what waits there while the shell is
# held in an open (of a FIFO the daemon opens later): it gets the lines the shell has not run,
# none that it ran, and the shell runs what comes after them. Each byte goes to one reader.

#### a reader that looks while the shell is held
## via: sh
mkfifo fifo
cat > first <<'EOF'
sh -c 'exec 3<&0; (sleep 0.3; dd iflag=nonblock bs=100 count=1 <&3 2>/dev/null | sed "s/^/daemon: /" >> log; cat fifo > /dev/null) &'
echo L2 >> log
echo x > fifo
echo L4 >> log
EOF
{ cat first; sleep 0.6; echo 'echo L5 >> log'; } | "$TINDLE"
sleep 0.2
cat log
## STDOUT:
L2
daemon: echo L4 >> log
L5
## END

# A packet pipe loses no line.
# A pipe made with O_DIRECT carries packets, and a read that takes less than a packet loses the
# rest of it: with a program run after each line, every line still runs.

#### a program in the middle of each packet
## stdin: packets
## chunks: 28 32
## chunk-pause-ms: 50
echo one
/bin/true
echo two
echo three
/bin/true
echo four
## STDOUT:
one
two
three
four
## END

# A socket of packets loses no line.
# A socket of packets (SOCK_SEQPACKET) keeps each write apart, and a read that takes less than a
# packet loses the rest of it: the shell takes each packet whole, and a line may run over
# several. A program started after a line reads from the packet after that line's: here the
# first packet holds two lines, the fourth and fifth one line between them.

#### lines in one packet, a line over two, a program after a packet
## stdin: seqpacket
## chunks: 18 10 5 7 4
echo one
echo two
head -n 1
read
echo three
## STDOUT:
one
two
read
three
## END

# The lines after a program's line in its own packet were taken with it: the shell runs them
# after the program, which reads the packets that follow.

#### a program, then a line in the same packet
## stdin: seqpacket
## chunks: 20 5 10
head -n 1
echo kept
next
echo last
## STDOUT:
next
kept
last
## END
