// Keys update.*, sc.*: the update card of the Updates tab and the banner
// Home draws from the same state, the version line of the side bar, and the
// shader cache card.

export const en = {
  'update.upToDate': 'You have the newest app version ({cur}).',
  'update.notChecked': 'App version {cur}.',
  'update.checkFailed': 'Could not check for a new version: {e}',
  'update.net.offline': 'there is no connection to the internet, or GitHub cannot be reached from here.',
  'update.net.slow': 'GitHub took too long to answer. Try again later.',
  'update.net.secure': 'the secure connection to GitHub could not be made (check the date and time of this computer).',
  'update.net.server': 'GitHub answered with an error. Try again later.',
  'update.check': 'Check again',
  'update.checking': 'Checking for updates…',
  'update.unknown': 'Not checked yet.',
  'update.hint':
    "The app asks the project's releases on GitHub for a new version when it opens, if the switch above is on, and on Check again. A new version is downloaded only when you press Download and install: it is checked against the project's signing key and replaces this app in place; your settings, saves and the built game stay. After an update, Rebuild the game reruns only the steps whose inputs changed.",
  'update.appVersion': 'App',
  'update.disabled': 'App version {cur}. This local build has no automatic updates.',
  'update.auto': 'Check for updates automatically',
  'update.autoHint': 'Once each time the app opens. Nothing is downloaded until you press Download and install.',
  'sc.title': 'Shader cache',
  'sc.size.one': '{size} in {n} file',
  'sc.size.other': '{size} in {n} files',
  'sc.off': 'Off (PS3_SHADER_CACHE is empty or 0 in the environment variables).',
  'sc.clear': 'Clear',
  'sc.cleared': 'cleared',
  'sc.hint':
    'The game keeps its translated shaders here so a new effect or area does not stall a frame again on the next session. Clearing is safe: the game rebuilds it as it meets each shader again (with a short hitch the first time). A new port build starts a fresh one by itself.',

  'update.title': 'Updates',

  'update.rebuildNeeded':
    'The game was built from other port sources ({built}) than the ones this app carries ({now}): rebuild it. ' +
    'Only the steps whose inputs changed run again.',
  'update.installed':
    'Version {v} is installed. Restart the app to finish; then it offers to rebuild the game if the port changed.',
  'update.newRelease': 'Version {v} of the app is out (you have {cur}).',
  'update.installFailed': 'The update did not install: {e}',
  'update.blocked.game': 'Close the game before updating the app.',
  'update.blocked.rebuild': 'Wait for the rebuild to finish before updating the app.',
  'update.blocked.dmg':
    'The app is running from the disk image: drag it to Applications, open it from there and update.',
  'update.blocked.translocated':
    'macOS is running this copy from a temporary read-only place: move the app to Applications, open it again and update.',
  'update.blocked.dev': 'This is a development build: update it with git.',
  'update.blocked.platform': 'Download it from the release page.',
  'update.blocked.readonly':
    "This app's folder can't be written to: move the app to a folder you own, open it from there and update.",
  'update.blocked.shared':
    'This app shares its folder with other programs, so an update cannot replace that folder: update it the way it was installed.',
  'update.rebuild': 'Rebuild the game',
  'update.install': 'Download and install',
  'update.restart': 'Restart to finish',
  'update.open': 'See the new version',
  'update.starting': 'Getting version {v}…',
  'update.installing': 'Installing version {v}…',
  'update.cancelled': 'Update cancelled: nothing was installed.',
  'update.downloading': 'Downloading version {v}: {done} of {total}',
  'update.downloadingNoTotal': 'Downloading version {v}: {done}',
};

export const ptBR = {
  'update.upToDate': 'Você tem a versão mais nova do app ({cur}).',
  'update.notChecked': 'Versão do app {cur}.',
  'update.checkFailed': 'Não foi possível procurar uma versão nova: {e}',
  'update.net.offline': 'não há conexão com a internet, ou o GitHub não pode ser alcançado daqui.',
  'update.net.slow': 'o GitHub demorou demais para responder. Tente de novo mais tarde.',
  'update.net.secure': 'não foi possível fazer a conexão segura com o GitHub (confira a data e a hora deste computador).',
  'update.net.server': 'o GitHub respondeu com um erro. Tente de novo mais tarde.',
  'update.check': 'Procurar de novo',
  'update.checking': 'Procurando atualizações…',
  'update.unknown': 'Ainda não verificado.',
  'update.hint':
    'O app pergunta às versões do projeto no GitHub se há uma nova quando abre, se o botão acima estiver ligado, e em Procurar de novo. Uma versão nova só é baixada quando você aperta Baixar e instalar: ela é conferida com a chave de assinatura do projeto e substitui este app no mesmo lugar; suas configurações, saves e o jogo compilado ficam. Depois de uma atualização, Recompilar o jogo refaz só as etapas cujas entradas mudaram.',
  'update.appVersion': 'App',
  'update.disabled': 'Versão do app {cur}. Este build local não tem atualizações automáticas.',
  'update.auto': 'Procurar atualizações automaticamente',
  'update.autoHint': 'Uma vez cada vez que o app abre. Nada é baixado até você apertar Baixar e instalar.',
  'sc.title': 'Cache de shaders',
  'sc.size.one': '{size} em {n} arquivo',
  'sc.size.other': '{size} em {n} arquivos',
  'sc.off': 'Desligado (PS3_SHADER_CACHE está vazio ou 0 nas variáveis de ambiente).',
  'sc.clear': 'Limpar',
  'sc.cleared': 'limpo',
  'sc.hint':
    'O jogo guarda aqui os shaders já traduzidos para que um efeito ou área nova não trave um quadro de novo na próxima sessão. Limpar é seguro: o jogo o refaz conforme encontra cada shader de novo (com uma pequena travada na primeira vez). Um build novo do port começa um cache novo sozinho.',

  'update.title': 'Atualizações',

  'update.rebuildNeeded':
    'O jogo foi compilado de outras fontes do port ({built}) que as que este app traz ({now}): recompile-o. ' +
    'Só os passos cujas entradas mudaram rodam de novo.',
  'update.installed':
    'A versão {v} está instalada. Reinicie o app para terminar; depois ele oferece recompilar o jogo se o port mudou.',
  'update.newRelease': 'Saiu a versão {v} do app (você tem a {cur}).',
  'update.installFailed': 'A atualização não foi instalada: {e}',
  'update.blocked.game': 'Feche o jogo antes de atualizar o app.',
  'update.blocked.rebuild': 'Espere a recompilação terminar antes de atualizar o app.',
  'update.blocked.dmg':
    'O app está rodando da imagem de disco: arraste-o para Aplicativos, abra-o de lá e atualize.',
  'update.blocked.translocated':
    'O macOS está rodando esta cópia de um lugar temporário só de leitura: mova o app para Aplicativos, abra-o de novo e atualize.',
  'update.blocked.dev': 'Este é um build de desenvolvimento: atualize-o com git.',
  'update.blocked.platform': 'Baixe-a na página de versões.',
  'update.blocked.readonly':
    'Não é possível gravar na pasta deste app: mova o app para uma pasta sua, abra-o de lá e atualize.',
  'update.blocked.shared':
    'Este app divide a pasta com outros programas, então uma atualização não pode substituir essa pasta: atualize-o do jeito que foi instalado.',
  'update.rebuild': 'Recompilar o jogo',
  'update.install': 'Baixar e instalar',
  'update.restart': 'Reiniciar para terminar',
  'update.open': 'Ver a nova versão',
  'update.starting': 'Buscando a versão {v}…',
  'update.installing': 'Instalando a versão {v}…',
  'update.cancelled': 'Atualização cancelada: nada foi instalado.',
  'update.downloading': 'Baixando a versão {v}: {done} de {total}',
  'update.downloadingNoTotal': 'Baixando a versão {v}: {done}',
};
