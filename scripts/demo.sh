#!/usr/bin/env bash
# The whole road of an update package, on a throwaway demo:
#   software house: an alteration catalogue with alterations of several kinds,
#     a signing key,
#     a program, a text for every company, a library, a report folder and a
#     report package, listed in an update script; the package is built and
#     signed;
#   customer site: the application's configuration file, a company list with
#     two companies, each with its database (data and update log), the
#     database alias, the software house's key trusted; the package is
#     installed with `orvo install`, which checks its signature,
#     places the files and alters both companies' databases.
# It prints where every file went, each company's outcome and final schema,
# and how to open the same demo in the desktop program.
#
# usage: scripts/demo.sh [FOLDER]
#   FOLDER: a new folder for the demo (default: a new build/demo.XXXXXX).
# Every folder the program touches is redirected into FOLDER; nothing of the
# user's is read or written. BUILD (default ./build) is where the programs are.
set -euo pipefail
# FOLDER is named from the caller's folder: made absolute before moving to the
# repository.
if [ $# -ge 1 ]; then
  case "$1" in /*) ;; *) set -- "$PWD/$1" "${@:2}" ;; esac
fi
cd "$(dirname "$0")/.."
repo="$PWD"
build="${BUILD:-$PWD/build}"
orvo="$build/src/cli/orvo"
desktop="$build/src/app/orvo-update"
[ -x "$orvo" ] || { echo "demo: $orvo is missing; run scripts/setup.sh first" >&2; exit 1; }

if [ $# -ge 1 ]; then
  root="$1"
  [ ! -e "$root" ] || { echo "demo: $root exists already; give a new folder" >&2; exit 1; }
  mkdir -p "$root"
else
  mkdir -p "$build"
  root="$(mktemp -d "$build/demo.XXXXXX")"
fi
root="$(cd "$root" && pwd)"

# Every folder of the program inside the demo.
export ORVO_APDIR="$root/site/program"            # the program's folder at the site
export ORVO_WINDIR="$root/site/windows"           # applications' .cfg files
export ORVO_LOCALAPPDATA="$root/site/localappdata" # the unpacking folder
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export ORVO_ENGINE_CONFIG="$root/config/orvo-software-update/engine.ini"
export ODBCINI="$root/config/odbc.ini"
cat > "$root/demo.env" <<EOF
export ORVO_APDIR='$ORVO_APDIR'
export ORVO_WINDIR='$ORVO_WINDIR'
export ORVO_LOCALAPPDATA='$ORVO_LOCALAPPDATA'
export XDG_CONFIG_HOME='$XDG_CONFIG_HOME'
export XDG_DATA_HOME='$XDG_DATA_HOME'
export ORVO_ENGINE_CONFIG='$ORVO_ENGINE_CONFIG'
export ODBCINI='$ODBCINI'
EOF

house="$root/house"
site="$root/site"
step() { printf '\n== %s\n' "$*"; }
run() { printf '$ %s\n' "$*" | sed -e "s|$orvo|orvo|" -e "s|$root|\$DEMO|g"; "$@"; }

echo "Demo folder: $root (shown as \$DEMO below)"
echo "Every folder of the program points into it (see $root/demo.env)."

# ---------------------------------------------------------------------------
step "Software house: the alteration catalogue"
mkdir -p "$house/App/Base" "$house/App/Lib" "$house/App/Relatorios/Mensal" "$house/report" "$site"
cd "$house"
run "$orvo" catalogue init Vesk.dbu
run "$orvo" sql Vesk.dbu "Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')"
run "$orvo" sql Vesk.dbu "Insert Into Tabelas (CodTabela, Tabela) Values (2, 'Produtos')"
alteration() { # CodTabela Alteracao CodAcao CodTipoDados Tamanho ChavePrimaria Indexado Requerido Prioridade SqlScript
  "$orvo" sql Vesk.dbu "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodAcao, CodTipoDados, Tamanho, ChavePrimaria, Indexado, Requerido, Prioridade, SqlScript, Alterado) Values ($1, '$2', '2024-11-04T00:00:00', $3, $4, $5, $6, $7, $8, $9, ${10:-Null}, 0)"
}
#          table alteration       action type size key idx req priority script
alteration 2     Produtos         1      2    0    0   0   0   10          # create table Produtos with:
alteration 2     Cod              6      3    0    1   0   1   20          #   Cod Long, primary key
alteration 2     Descricao        6      2    60   0   0   1   20          #   Descricao Text(60) Not Null
alteration 2     Preco            6      4    0    0   0   0   20          #   Preco Double
alteration 1     Email            6      2    80   0   1   0   30          # add column Email with an index
alteration 1     Nome             11     2    0    0   0   0   31          # index on Nome
alteration 1     Obsoleto         7      2    0    0   0   0   32          # drop column Obsoleto
alteration 2     ''               12     2    0    0   0   0   40  "'(Cod, Descricao, Preco) [1, ''Café'', 12.5] [2, ''Pão'', 0.8]'"
alteration 1     ''               5      2    0    0   0   0   41  "'Update Clientes Set Email = ''ana@vesk.com.br'' Where Cod = 1'"
run "$orvo" sql Vesk.dbu "Select Indice, CodTabela, Alteracao, CodAcao From Alteracoes Order By Indice"

step "Software house: the files of the update and the report package"
printf '#!/bin/sh\necho "Vesk 2024.11"\n' > App/Vesk.exe
chmod 755 App/Vesk.exe
printf 'Vesk 2024.11: novidades desta versão.\n' > App/Base/Leia-me.txt
printf 'library of the Vesk companies\n' > App/Lib/libvesk.so
printf 'relatório de vendas\n' > App/Relatorios/vendas-diarias.rtm
printf 'relatório mensal\n' > App/Relatorios/Mensal/mensal.rtm
printf 'relatório de vendas por período\n' > report/vendas.rtm
# DadosReport.txt: format, key and section in LoadFiles.Inf, the program
# (Vesk.exe: its .cfg names the company folders), the report's file, install
# (0), folder (0: <DataDir>/Relatorios/Padrao), keep an existing one (0: no).
printf '1.0\r\nVendas\r\nRelatorios\r\nVesk.exe\r\nvendas.rtm\r\n0\r\n0\r\n0\r\n' > report/DadosReport.txt
run "$orvo" pack create vendas.orvor --no-encrypt report/DadosReport.txt report/vendas.rtm

cat > Vesk.upd <<EOF
[Information]
CompatedFileName=Vesk_2024_11
AliasName=Vesk
DataBaseUpdate=Vesk.dbu
Aplicativo=Vesk
[$house/App/Vesk.exe]
Replicar=N
[$house/Vesk.dbu]
Replicar=N
[$house/vendas.orvor]
Replicar=N
[$house/App/Base/Leia-me.txt]
Replicar=S
[$house/App/Lib/libvesk.so]
DllDir=S
[$house/App/Relatorios]
Replicar=N
EOF
sed "s|$root|\$DEMO|g" Vesk.upd

step "Software house: a signing key and the signed package"
run "$orvo" keys generate "$house/orvo-sistemas" --no-passphrase
run "$orvo" build Vesk.upd --dest "$house/pacotes" --sign "$house/orvo-sistemas.key"
package="$house/pacotes/Vesk_2024_11.OrvoSUpd"

# ---------------------------------------------------------------------------
step "Customer site: configuration, two companies, their databases, the alias"
mkdir -p "$ORVO_WINDIR" "$site/Vesk/Base/Conf" "$site/Vesk/Base2" "$site/Vesk/Lib" "$site/Vesk/Dados"
cat > "$ORVO_WINDIR/Vesk.cfg" <<EOF
[EmpDir]
EmpDir=$site/Vesk/Base/Conf
EOF
cat > "$site/Vesk/Base/Conf/emp.inf" <<EOF
[MATRIZ]
DataDir=$site/Vesk/Base
DataBaseDir=$site/Vesk/Base/empresa1.db
DllDir=$site/Vesk/Lib
[FILIAL]
DataDir=$site/Vesk/Base2
DataBaseDir=$site/Vesk/Base2/empresa2.db
EOF
for n in 1 2; do
  db="$site/Vesk/Base$([ $n = 1 ] || echo 2)/empresa$n.db"
  run "$orvo" catalogue init-target "$db"
  run "$orvo" sql "$db" "Create Table Clientes (Cod  Long Not Null, Nome  Text(40), Obsoleto  Text(10))"
  run "$orvo" sql "$db" "Insert Into Clientes Values (1, 'Ana $n', 'x')"
  run "$orvo" sql "$db" "Insert Into Clientes Values (2, 'Bruno $n', 'y')"
done
run "$orvo" alias set Vesk "$site/Vesk/Base/empresa1.db"
# Only packages signed by the software house's key are installed here.
run "$orvo" keys trust "$house/orvo-sistemas.pub"

# ---------------------------------------------------------------------------
step "Customer site: installing the package"
set +e
run "$orvo" install "$package"
status=$?
set -e
echo "orvo install ended with exit code $status"

step "The site after the installation: every file, the report list, the catalogue"
(cd "$root" && find site/Vesk site/program -type f | sort | sed 's|^|  $DEMO/|')
echo "  LoadFiles.Inf:"
sed 's|^|    |' "$site/Vesk/Base/Conf/LoadFiles.Inf"
echo "  catalogue rows (results of the last company):"
"$orvo" sql "$ORVO_APDIR/Upd_Base/Scripts/Vesk.dbu" \
  "Select Indice, Alteracao, CodAcao, Alterado, Erro From Alteracoes Order By Prioridade, Indice, CodAcao" | sed 's|^|    |'

for n in 1 2; do
  db="$site/Vesk/Base$([ $n = 1 ] || echo 2)/empresa$n.db"
  step "Company $n: final schema and data ($(basename "$db"))"
  "$orvo" schema "$db" | sed 's|^|  |'
  "$orvo" sql "$db" "Select * From Clientes" | sed 's|^|  |'
  "$orvo" sql "$db" "Select * From Produtos" | sed 's|^|  |'
  "$orvo" sql "$db" "Select LastUpdate From OrvoDataBaseUpdate" | sed 's|^|  |'
done

step "The same demo in the desktop program"
cat <<EOF
  The package, the site and the program's folders stay in $root.
  To open the package in the desktop program (it installs again, in the
  window "Atualizar Arquivos", then runs the alterations):
    source $root/demo.env
    $desktop $package
  or, building first and picturing the windows when there is no display:
    source $root/demo.env && $repo/scripts/run.sh --desktop $package
EOF
exit "$status"
