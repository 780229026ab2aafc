# Programs read the lines that follow their own.

#### cat takes the rest
## stdin: file pipe trickle pieces
cat
hello
echo done
## STDOUT:
hello
echo done
## END

#### a program that reads one line
## stdin: file pipe trickle pieces
sh -c 'read x; echo got $x'
from-read
echo after
## STDOUT:
got from-read
after
## END

#### programs in turn
## stdin: file pipe trickle pieces
sh -c 'read x; echo 1 $x'
a
sh -c 'read x; echo 2 $x'
b
## STDOUT:
1 a
2 b
## END

#### a here-document, then a program
## stdin: file pipe trickle pieces
cat << E
doc
E
sh -c 'read x; echo $x'
line
## STDOUT:
doc
line
## END

#### a program in a pipeline
## stdin: file pipe trickle pieces
sh -c 'read x; echo $x' | cat
fed
echo after
## STDOUT:
fed
after
## END

#### no line end at the end
## escapes
## stdin: file pipe trickle pieces
echo a
echo b\c
## STDOUT:
a
b
## END

#### a program at the end without a line end
## escapes
## stdin: file pipe trickle pieces
sh -c 'read x; echo [$x]'\c
## stdout: []

# A positioned file follows the program.
# A program that repositions a file it reads (GNU head does) leaves the shell where it
# stopped; from a pipe, what it took is gone, as in other shells.

#### head -n 1 from a file
head -n 1
line1
line2
echo next
## STDOUT:
line1
next
## END
## stderr: line2: command not found
